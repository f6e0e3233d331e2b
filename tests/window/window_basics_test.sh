#!/usr/bin/env bash
# The main window: its size, its boxes, the black panel before any cartridge, the ways it ends,
# and the start-up failure when SDL has no video.
source "$(dirname "$0")/lib.sh"

step "start"
start_app

# Client area: the frame is exactly 640 wide, and under the menu bar lies the 640x460 panel,
# black before a cartridge is opened.
geometry=$(xdotool getwindowgeometry "$frame" | awk '/Geometry:/ { print $2 }')
[ "${geometry%x*}" -eq $panel_width ] || fail "frame is $geometry, not $panel_width wide"
[ $menu_height -gt 0 ] || fail "frame is $geometry: no room for the menu bar above a $panel_height-high panel"
expect_panel empty -
screenshot "$work/menu.ppm"
menu_row=$(convert "$work/menu.ppm" -crop ${panel_width}x1+0+$((menu_height - 1)) -format '%[fx:maxima]' info:)
[ "$menu_row" != 0 ] || fail "the row above the panel is black too: the panel is taller than $panel_height"

step "size hints"
# Resizable from its start size up: the minimum is the size it starts at, the maximum larger.
hints=$(xprop -id "$frame" WM_NORMAL_HINTS)
min=$(echo "$hints" | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')
max=$(echo "$hints" | sed -n 's/.*maximum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')
[ -n "$min" ] && [ "$min" = "$geometry" ] ||
    fail "the smallest size is not the start size (minimum ${min:-none}, window $geometry)"
[ -z "$max" ] || [ "${max%x*}" -gt "${geometry%x*}" ] ||
    fail "the window cannot grow (maximum $max, window $geometry)"

# The Help menu's two boxes open and close with Return; the keys still reach the panel afterwards
# (with no cartridge there is no level to show, and no box comes).
step "Help, About, a key"
menu_help
close_box Help
menu_about
close_box 'about TamloEdit'
# Without a cartridge the level keys have nothing to show and bring no box.
press_key Right
sleep 1  # a box would appear within this time; nothing else to poll for
window_gone '^Error$' || fail "a level key without a cartridge brought an \"Error\" box"
expect_panel no-cartridge - right

# Save as without a usable cartridge shows no dialog.
step "Save as without a cartridge"
menu_save_as
sleep 1  # a dialog would appear within this time; nothing else to poll for
window_gone '^Save As$' || fail "Save As dialog shown without a usable cartridge"

# E&xit ends the program normally.
step "Exit"
exit_app

# SIGTERM ends the program too (SDL would otherwise turn it into an event nobody reads).
step "SIGTERM"
start_app
kill -TERM "$app_pid"
wait_app_end
[ "$app_status" -eq 143 ] || fail "exit status after SIGTERM is $app_status, not 143"

# No SDL video: the message on standard error and exit status 255 (-1).
step "no SDL video"
status=0
(cd "$work" && SDL_VIDEODRIVER=tamlo-no-such-driver timeout 60 "$app" >"$work/stdout" 2>"$work/stderr") || status=$?
[ "$status" -eq 255 ] || fail "exit status without SDL video is $status, not 255"
head -c 11 "$work/stderr" | grep -qx 'SDL Error: ' ||
    fail "standard error does not start with \"SDL Error: \": $(cat "$work/stderr")"

echo "PASS"
