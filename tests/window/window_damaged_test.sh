#!/usr/bin/env bash
# Damaged cartridge data met by the redraw cycle itself: the "Error" box comes from inside the
# cycle, the panel turns black, Save as does nothing, and a good file opens again afterwards.
# Edits made before a damaged level is met are not lost: Exit asks about them and saves them.
source "$(dirname "$0")/lib.sh"

damaged=$work/damaged.nes
good=$work/good.nes
next=$work/damaged-next.nes
(cd "$work" && "$render" fixture "$damaged" damaged && "$render" fixture "$good" &&
    "$render" fixture "$next" damaged-next) ||
    fail "render_screen could not write the fixture cartridges"

step "start and open the damaged cartridge"
start_app
open_file "$damaged"
close_box Error
expect_panel reported "$damaged"

step "Save as does nothing"
menu_save_as
sleep 1  # a dialog would appear within this time; nothing else to poll for
window_gone '^Save As$' || fail "Save As dialog shown after the damage was reported"

step "open a good cartridge"
open_file "$good"
expect_panel good "$good"
window_gone '^Error$' || fail "an \"Error\" box came with the good cartridge"

step "an edit, then a damaged level: Exit asks, and Zapisz jako... keeps the edit"
open_file "$next"
expect_panel next "$next"
click_panel 120 64
click_panel $((16 + 34 * 3 + 16)) 248
xdotool windowfocus --sync "$frame"
xdotool key Right
close_box Error
xdotool key ctrl+q
wait_until 10 "no question about the unsaved edit" window_shown '^Niezapisane zmiany$'
xdotool key alt+z
wait_until 15 "no Save As dialog after Zapisz jako..." window_shown '^Save As$'
xdotool key ctrl+a
xdotool type --delay 20 "$work/kept.nes"
xdotool key Return
wait_until 15 "kept.nes was not written" file_complete "$work/kept.nes"
wait_app_end
[ "$app_status" -eq 0 ] || fail "exit status after saving is $app_status"
expect_saved "$next" "$work/kept.nes" \
    "$(file_offset "$(info_value mapBank "$next")" $(($(info_value mapAddress "$next") + 3 + 20))) 3" \
    press 120 64 release 120 64 press $((16 + 34 * 3 + 16)) 248 release $((16 + 34 * 3 + 16)) 248
echo "PASS"
