#!/usr/bin/env bash
# File > Play from this level (Shift+F5) hands the emulator the copy in which the game starts at
# the level shown, made from the cartridge with its edits; the user's file stays as it was, and
# one temporary copy is kept for a launcher until the next Play replaces it, none once the editor ends. The emulator is a stand-in that keeps
# what it was given.
source "$(dirname "$0")/lib.sh"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
cp "$demo" "$work/original.nes"
copies() { find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'tamloedit-play-*' | sort; }
copies_are() { [ "$(copies | wc -l)" -eq "$1" ]; }
played=$work/played.nes
set_emulator() {
    choose_menu $file_menu_x -2  # Preferences, just above E&xit
    wait_until 10 "no Preferences dialog appeared" window_shown '^Preferencje$'
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until 10 "the Preferences dialog did not close" window_gone '^Preferencje$'
}

step "start, step to level 2 and edit cell (1, 3)"
start_app "$demo"
expect_panel opened "$demo"
press_key Right
press_key Right
px=64 py=128 sx=$((16 + 34 * 5 + 16)) sy=248
click_panel $px $py
click_panel $sx $sy
edit=(right right press $px $py release $px $py press $sx $sy release $sx $sy)
expect_panel edited "$demo" "${edit[@]}"
(cd "$work" && "$render" info "$demo" "${edit[@]}" save "$work/headless.nes" >/dev/null)
"$build/tools/tamlo-patch" start 2 "$work/headless.nes" "$work/expected.nes" || fail "tamlo-patch start 2"

step "Shift+F5: the stand-in emulator gets the start copy of level 2, with the edit"
# The stand-in keeps the file and waits a moment, so the copy is seen while it runs.
set_emulator "sh -c 'cp \"\$1\" \"\$0\"; sleep 1' $played %f"
xdotool windowfocus --sync "$frame"
press_key shift+F5
wait_until 10 "the emulator was not started" test -s "$played"
cmp "$played" "$work/expected.nes" || fail "the emulator was not given the start copy of level 2"
! cmp -s "$played" "$work/headless.nes" || fail "the copy is the plain cartridge"
wait_until 10 "the copy went before the emulator ended" copies_are 1
sleep 1.5  # the stand-in has ended; its copy stays for a launcher, the one before it is gone
copies_are 1 || fail "not one copy kept after the emulator ended: $(copies)"
cmp "$demo" "$work/original.nes" || fail "Play from this level changed the user's file"

step "F5 is still Play: the plain cartridge"
rm -f "$played"
press_key F5
wait_until 10 "the emulator was not started" test -s "$played"
cmp "$played" "$work/headless.nes" || fail "F5 did not hand over the cartridge with its edit"
sleep 1.5  # the stand-in has ended; its copy stays for a launcher, the one before it is gone
copies_are 1 || fail "not one copy kept after the emulator ended: $(copies)"

step "on level 0, Play from this level is Play"
press_key Left
press_key Left
expect_panel back "$demo" "${edit[@]}" left left
rm -f "$played"
press_key shift+F5
wait_until 10 "the emulator was not started" test -s "$played"
cmp "$played" "$work/headless.nes" || fail "level 0's start copy is not the plain cartridge"
sleep 1.5  # the stand-in has ended; its copy stays for a launcher, the one before it is gone
copies_are 1 || fail "not one copy kept after the emulator ended: $(copies)"

step "exit: no copy is left"
menu_exit
wait_until 10 "no question about unsaved edits" window_shown '^Niezapisane zmiany$'
xdotool key alt+p
wait_app_end
copies_are 0 || fail "copies left after the editor ended: $(copies)"
echo "PASS"
