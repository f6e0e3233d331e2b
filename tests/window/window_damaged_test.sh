#!/usr/bin/env bash
# Damaged cartridge data met by the redraw cycle itself: the "Error" box comes from inside the
# cycle, the panel turns black, Save as does nothing, and a good file opens again afterwards.
source "$(dirname "$0")/lib.sh"

damaged=$work/damaged.nes
good=$work/good.nes
(cd "$work" && "$render" fixture "$damaged" damaged && "$render" fixture "$good") ||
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

step "exit"
exit_app
echo "PASS"
