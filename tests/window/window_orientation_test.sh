#!/usr/bin/env bash
# Orientation: a cartridge named on the command line opens at start-up; End, Page Up and Home
# load levels as the cursor keys do and the status bar follows; the wheel scrolls the map and
# the picker; a press on the map's scroll-bar trough pages it; --help and --version need no display.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

step "--help and --version without a display"
DISPLAY= "$app" --version | grep -qx "tamloedit [0-9.]*" || fail "--version"
DISPLAY= "$app" --help | grep -q "usage: tamloedit" || fail "--help"
status=0
DISPLAY= "$app" --no-such-option 2>"$work/usage" || status=$?
[ "$status" -eq 2 ] && grep -q "unknown option --no-such-option" "$work/usage" || fail "unknown option: status $status"

step "start with the file"
start_app "$demo"
expect_panel opened "$demo"

# The window carries the program's icon in the sizes a desktop picks from.
icons=$(xprop -id "$frame" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ' || true)
for size in 16 32 48; do
    [[ "$icons" == *"Icon ($size x $size)"* ]] || fail "the window has no ${size}x${size} icon (has: $icons)"
done

# The status bar lies under the panel: its pixels change with the text.
status_bar() {
    screenshot "$work/status.ppm"
    convert "$work/status.ppm" -crop "640x20+0+$((menu_height + panel_height))" +repage -depth 8 rgb:- | md5sum
}
status_at_0=$(status_bar)

xdotool windowfocus --sync "$frame"
steps=()
for key in End Prior Home Next; do
    step "$key"
    press_key "$key"
    case $key in End) steps+=(end) ;; Prior) steps+=(pageup) ;; Home) steps+=(home) ;; Next) steps+=(pagedown) ;; esac
    expect_panel "key-$key" "$demo" "${steps[@]}"
done
[ "$(info_value level "$demo" "${steps[@]}")" = 10 ] || fail "Home then Page Down is not level 10"
status_changed() { [ "$(status_bar)" != "$status_at_0" ]; }
wait_until 30 "the status bar did not change from level 0 to level 10" status_changed

step "wheel over the map and the picker"
pointer_to 200 100
xdotool click 5 click 5
steps+=(move 200 100 wheel 200 100 -2)
pointer_to 200 300
xdotool click 5
steps+=(move 200 300 wheel 200 300 -1)
expect_panel wheel "$demo" "${steps[@]}"

step "the map's trough pages it"
pointer_to 300 213
xdotool click 1
steps+=(press 300 213 release 300 213)
expect_panel trough "$demo" "${steps[@]}"

exit_app
echo "PASS"
