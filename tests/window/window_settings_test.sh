#!/usr/bin/env bash
# Settings kept between runs in $XDG_CONFIG_HOME/tamloedit/settings.ini: the file named on the
# command line, the zoom and the grid come back at the next start; File > Open Recent reopens the
# file, Save as puts its file first, and a file gone since is dropped from the list with a box; the
# Open dialog starts in the last dialog's folder. A settings file that is junk, has lines that are
# not settings or values out of range, or is a folder gives the defaults and a note on standard
# error, with no box; so does a configuration folder that cannot be made.

# At 2x the window is 1280 wide, and GTK keeps a window within a smaller screen: there the test
# runs again under an X server of its own with room for it.
screen_width=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1]; exit }')
if [ "${screen_width:-0}" -lt 1400 ] && [ -z "${TAMLO_SETTINGS_WIDE_SCREEN:-}" ]; then
    TAMLO_SETTINGS_WIDE_SCREEN=1 exec xvfb-run -a -s "-screen 0 2048x1536x24 -noreset" bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME=$work/config
settings=$XDG_CONFIG_HOME/tamloedit/settings.ini
demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

frame_width() { xdotool getwindowgeometry "$frame" | awk '/Geometry:/ { split($2, g, "x"); print g[1] }'; }
width_is() { [ "$(frame_width)" -eq "$1" ]; }
title_is() { [ "$(xdotool getwindowname "$frame")" = "$1" ]; }
readonly program="TamloEdit ver. alpha alpha alpha"

# A value of the settings file: setting GROUP KEY.
setting() {
    awk -v group="[$1]" -v key="$2=" '
        /^\[/ { inside = $0 == group; next }
        inside && index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$settings"
}
expect_setting() {
    [ "$(setting "$1" "$2")" = "$3" ] || fail "$1/$2 is \"$(setting "$1" "$2")\", not \"$3\", in:
$(cat "$settings")"
}

# Ctrl+Q: the menus' order is not this test's concern.
quit_app() {
    xdotool windowfocus --sync "$frame"
    xdotool key ctrl+q
    wait_app_end
    [ "$app_status" -eq 0 ] || fail "exit status after Ctrl+Q is $app_status"
}

# File > Open Recent (the File menu's second item), then its item n.
menus_open() { [ "$(xdotool search --onlyvisible --name '^tamloedit$' 2>/dev/null | wc -l)" -ge "$1" ]; }
open_recent() {
    wait_until 10 "a menu stayed open" window_gone '^tamloedit$'
    xdotool mousemove --window "$frame" $((file_menu_x * ui_scale)) $((10 * ui_scale)) click 1
    wait_until 10 "the File menu did not open" menus_open 1
    xdotool key Down Down Right
    wait_until 10 "Open Recent did not open" menus_open 2
    local i
    for ((i = 1; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
    wait_until 10 "the menus stayed open" window_gone '^tamloedit$'
}

# Any window besides the frame and its menus: a box the editor should not have shown.
no_box() {
    sleep 1  # a box would appear within this time; nothing else to poll for
    local w name
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        [[ "$name" =~ $frame_title ]] || fail "a window \"$name\" appeared"
    done
}

step "the demo named on the command line, zoomed to 2x, the grid on"
start_app "$demo"
xdotool windowmove "$frame" 0 0
expect_panel opened "$demo"
xdotool windowfocus --sync "$frame"
xdotool key ctrl+plus
wait_until 10 "the window is $(frame_width) wide, not 2 x 640" width_is 1280
xdotool key g
zoomed_to 2
expect_panel grid "$demo" grid
quit_app
expect_setting recent file1 "$demo"
expect_setting recent file2 ""
expect_setting view zoom 2
expect_setting view grid 1

step "started again without a file: 2x, and Open Recent's first item is the demo"
scale=$ui_scale crop_from=0  # until the kept zoom is seen
start_app
xdotool windowmove "$frame" 0 0
wait_until 10 "the window is $(frame_width) wide, not the kept 2 x 640" width_is 1280
zoomed_to 2
title_is "$program" || fail "a file was opened at start: $(xdotool getwindowname "$frame")"
open_recent 1
wait_until 10 "the title does not name the demo" title_is "$program - demo.nes"
expect_panel reopened "$demo" grid

step "Save as: the copy first in the list, its folder the dialogs' folder"
mkdir "$work/carts"
copy=$work/carts/copy.nes
save_as "$copy"
expect_setting recent file1 "$copy"
expect_setting recent file2 "$demo"
expect_setting files folder "$work/carts"

step "the demo deleted: choosing it again drops it from the list, with a box"
rm "$demo"
open_recent 2
close_box "Ostatnie pliki"
title_is "$program - copy.nes" || fail "the open file changed: $(xdotool getwindowname "$frame")"
expect_setting recent file2 ""
quit_app
expect_setting recent file1 "$copy"
expect_setting recent file2 ""
grep -q "demo.nes" "$settings" && fail "the settings still name the demo:
$(cat "$settings")"

step "no file open: the Open dialog starts in the kept folder, not where the editor runs"
start_app
open_file copy.nes
wait_until 10 "copy.nes was not found in $work/carts" title_is "$program - copy.nes"
quit_app
grep '^tamloedit:' "$work/stderr" && fail "notes on standard error without damage"

# Each damaged settings file gives the defaults for what could not be read (1x, no grid) and one
# note; what could be read stays (the recent file). The editor starts, shows no box, and writes
# good settings at its end where it can.
step "damaged settings files"
head -c 4096 /dev/urandom >"$work/junk"
printf '[view]\nzoom=9\ngrid=yes\nlanguage=de\n[recent]\nfile1=%s\n' "$work/junk" >"$work/out-of-range"
printf '[recent]\nfile1=%s\nnot a setting\n[view\n' "$work/junk" >"$work/bad-lines"
mkdir "$work/folder"
# The file put in place, the note, the recent file kept.
cases=(
    "junk|not a text file|"
    "out-of-range|zoom \"9\" is not 1-4; grid \"yes\" is not 0 or 1; language \"de\" is not pl or en|$work/junk"
    "bad-lines|line 3 is not a setting (and 1 more)|$work/junk"
    "folder|a folder, not a file|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name note recent <<<"$case"
    step "settings file: $name"
    rm -rf "$settings"
    cp -r "$work/$name" "$settings"
    scale=$ui_scale crop_from=0  # lib.sh's view of the panel back at 1x
    start_app
    no_box
    width_is 640 || fail "$name: the window is $(frame_width) wide, not the default 640"
    grep -qxF "tamloedit: settings: $settings: $note: using the defaults" "$work/stderr" ||
        fail "$name: no note \"$note\" on standard error: $(cat "$work/stderr")"
    [ "$(grep -c '^tamloedit: settings: ' "$work/stderr")" -eq 1 ] ||
        fail "$name: more than one note at start: $(cat "$work/stderr")"
    quit_app
    if [ "$name" = folder ]; then
        [ -d "$settings" ] || fail "the folder in place of the settings file is gone"
        grep -qxF "tamloedit: settings: $settings not saved: Is a directory" "$work/stderr" ||
            fail "no note that the settings could not be saved: $(cat "$work/stderr")"
    else
        expect_setting view zoom 1
        expect_setting view grid 0
        expect_setting recent file1 "$recent"
        # Nothing of the damage is written back.
        odd=$(grep -vxE '\[[a-z]+\]|[a-z0-9]+=.*' "$settings") && fail "$name: written back: $odd"
    fi
done

step "a configuration folder that cannot be made: the settings are lost, noted once"
printf 'a file\n' >"$work/not-a-folder"
XDG_CONFIG_HOME=$work/not-a-folder
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
scale=$ui_scale crop_from=0
start_app "$demo"
wait_until 10 "the demo did not open" title_is "$program - demo.nes"
no_box
quit_app
# Two saves, after the open and at the end; a missing file is no damage.
notes=$(grep '^tamloedit: settings: ' "$work/stderr") || true
[[ "$notes" =~ ^"tamloedit: settings: $work/not-a-folder/tamloedit/settings.ini not saved: "[^$'\n']+$ ]] ||
    fail "not one note that the settings could not be saved: $notes"
echo "PASS"
