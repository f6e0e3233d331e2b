#!/usr/bin/env bash
# The installed editor, moved with its whole prefix to another place and started in a folder
# without a font, finds the font it was installed with and draws the level name.
source "$(dirname "$0")/lib.sh"

step "install and move the prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
mv "$work/prefix" "$work/moved prefix"
app="$work/moved prefix/bin/tamloedit"
[ -x "$app" ] || fail "no installed editor at $app"
! grep -qF "$build" "$app" || fail "the installed editor holds the build folder's path $build"

# No font in the editor's working directory. The headless rendering it is compared with finds
# the build folder's copy beside its own program.
rm "$work/Balcony Angels.ttf"
demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
step "start"
start_app

step "open the demo"
open_file "$demo"
expect_panel installed "$demo"

# The comparison holds only with the name drawn: the name area has white glyph pixels.
screenshot "$work/name.ppm"
white=$(convert "$work/name.ppm" -crop 220x120+420+$((menu_height + 20)) +repage \
    -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean * w * h + 0.5)]' info:)
[ "$white" -gt 50 ] || fail "only $white white pixels where the level name is drawn"

step "exit"
exit_app
echo "PASS"
