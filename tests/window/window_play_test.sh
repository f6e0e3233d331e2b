#!/usr/bin/env bash
# File > Play (F5) starts fceux on a copy of the cartridge with every edit, in a temporary folder,
# while the user's file and its unsaved mark stay as they were and the editor stays usable; File >
# Preferences sets the command, and a command not found or an emulator failing at once brings the
# "Error" box; at the end the copies are gone and the emulator left running.
source "$(dirname "$0")/lib.sh"

fceux_program=$(PATH="$PATH:/usr/local/games:/usr/games" command -v fceux) ||
    fail "fceux is not installed (scripts/deps --test installs it)"

# fceux keeps its configuration under HOME, the editor its settings under XDG_CONFIG_HOME: both in
# the work folder. The copies' folders go to TMPDIR, where the test can see them.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/tmp SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$TMPDIR"
fceux_pid=""
end_emulator() {
    [ -n "$fceux_pid" ] || fceux_pid=$( [ -n "$app_pid" ] && pgrep -P "$app_pid" -x fceux || true)
    [ -z "$fceux_pid" ] || kill -KILL $fceux_pid 2>/dev/null || true
}
trap 'end_emulator; cleanup' EXIT

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
cp "$demo" "$work/original.nes"
title() { xdotool getwindowname "$frame"; }
title_is() { [ "$(title)" = "$1" ]; }
readonly program="TamloEdit ver. alpha alpha alpha"
copies() { find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'tamloedit-play-*' | sort; }
copies_are() { [ "$(copies | wc -l)" -eq "$1" ]; }
menu_preferences() { choose_menu $file_menu_x -2; }  # just above E&xit
# File > Preferences with `command` typed over the field's text.
set_emulator() {
    menu_preferences
    wait_until 10 "no Preferences dialog appeared" window_shown '^Preferencje$'
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until 10 "the Preferences dialog did not close" window_gone '^Preferencje$'
}
play() {
    xdotool windowfocus --sync "$frame"
    press_key F5
}

step "start, then an edit: cell (1, 3) gets square 5"
start_app "$demo"
expect_panel opened "$demo"
px=64 py=128 sx=$((16 + 34 * 5 + 16)) sy=248
edit=(press $px $py release $px $py press $sx $sy release $sx $sy)
click_panel $px $py
click_panel $sx $sy
expect_panel edited "$demo" "${edit[@]}"
wait_until 10 "the title is \"$(title)\", without the unsaved mark" title_is "$program - *demo.nes"
(cd "$work" && "$render" info "$demo" "${edit[@]}" save "$work/headless.nes" >/dev/null)
! cmp -s "$work/headless.nes" "$demo" || fail "the edit changes nothing in the headless replay"

step "F5: fceux starts on a copy holding the edit"
play
wait_until 30 "no fceux window appeared" window_shown '^FCEUX'
fceux_pid=$(pgrep -P "$app_pid" -x fceux) || fail "fceux is not the editor's child"
played=$(tr '\0' '\n' <"/proc/$fceux_pid/cmdline" | tail -n 1)
[[ "$played" == "$TMPDIR"/tamloedit-play-??????/tamlo-play.nes ]] || fail "fceux was given $played"
cmp "$played" "$work/headless.nes" || fail "the copy fceux plays is not the edited cartridge"
cmp "$demo" "$work/original.nes" || fail "Play changed the user's file"
[ ! -e "$demo.bak" ] || fail "Play made a backup"
copies_are 1 || fail "copies: $(copies)"
title_is "$program - *demo.nes" || fail "the title is \"$(title)\" after Play: the edit counts as saved"

step "the editor stays usable: Right shows level 1"
xdotool windowraise "$frame"  # without a window manager fceux may lie over it
xdotool windowfocus --sync "$frame"
press_key Right
expect_panel right "$demo" "${edit[@]}" right

step "Preferences: a command not on PATH brings the box naming it"
set_emulator "tamlo-no-such-emulator --rom %f"
play
wait_until 10 "no \"Error\" box appeared" window_shown '^Error$'
# The advice's long line is wrapped, so the box fits on this 1024-pixel screen.
box_width=$(xdotool getwindowgeometry "$(window_by_name '^Error$')" | awk '/Geometry:/ { split($2, g, "x"); print g[1] }')
[ "$box_width" -le 1024 ] || fail "the Play error box is $box_width pixels wide"
close_box Error
grep -q "Nie znaleziono emulatora „tamlo-no-such-emulator”. W Debianie zainstaluj pakiet fceux" "$work/stderr" ||
    fail "the box does not name the command and the package: $(cat "$work/stderr")"
copies_are 1 || fail "a Play that found no emulator left a copy: $(copies)"

step "an emulator that fails at once brings the box with its status"
set_emulator 'sh -c "exit 7"'
play
close_box Error
grep -q "Emulator zakończył pracę zaraz po uruchomieniu (kod wyjścia 7)" "$work/stderr" ||
    fail "the box does not give the status: $(cat "$work/stderr")"
wait_until 10 "the failed emulator's copy stayed: $(copies)" copies_are 1

step "exit with fceux still running: the copy goes, fceux stays"
menu_exit
wait_until 10 "no question about unsaved edits" window_shown '^Niezapisane zmiany$'
xdotool key alt+p
wait_app_end
[ "$app_status" -eq 0 ] || fail "exit status after discarding is $app_status"
copies_are 0 || fail "copies left after the editor ended: $(copies)"
kill -0 "$fceux_pid" 2>/dev/null || fail "fceux ended with the editor"
grep -rqF 'sh -c "exit 7"' "$XDG_CONFIG_HOME/tamloedit" || fail "the emulator command was not kept in the settings"
kill -KILL "$fceux_pid"
fceux_pid=""
cmp "$demo" "$work/original.nes" || fail "the user's file changed"
echo "PASS"
