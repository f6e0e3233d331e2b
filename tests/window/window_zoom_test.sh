#!/usr/bin/env bash
# View > Zoom: at 3x every panel pixel is an exact 3x3 square and the window grows with it; a
# click on a map cell, one on the picker and a brush stroke dragged over the map do at 3x what
# they do at 1x (the panel against the headless rendering); Ctrl+0 brings the window back.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
frame_width() { xdotool getwindowgeometry "$frame" | awk '/Geometry:/ { split($2, g, "x"); print g[1] }'; }
width_is() { [ "$(frame_width)" -eq "$1" ]; }

step "start, then Ctrl++ and Ctrl+= to 3x"
start_app "$demo"
xdotool windowmove "$frame" 0 0
expect_panel opened "$demo"
xdotool windowfocus --sync "$frame"
xdotool key ctrl+plus ctrl+equal
wait_until 10 "the window is $(frame_width) wide, not 3 x 640" width_is 1920
zoomed_to 3
expect_panel zoomed "$demo"

step "clicks at 3x: cell (1, 3), then square 5 of the picker"
px=64 py=128 sx=$((16 + 34 * 5 + 16)) sy=248
click_panel $px $py
click_panel $sx $sy
steps=(press $px $py release $px $py press $sx $sy release $sx $sy)
expect_panel clicked "$demo" "${steps[@]}"
[ "$(info_value selectedX "$demo" "${steps[@]}") $(info_value selectedY "$demo" "${steps[@]}")" = "1 3" ] ||
    fail "the headless replay did not select cell (1, 3)"

step "a brush stroke dragged along row 0 at 3x"
xdotool windowfocus --sync "$frame"
xdotool key b
pointer_to 48 32
xdotool mousedown 1
for x in 112 176 240; do
    pointer_to $x 32
    sleep 0.05
done
xdotool mouseup 1
steps+=(tool b press 48 32 move 240 32 release 240 32)
expect_panel stroke "$demo" "${steps[@]}"

step "Ctrl+0: the actual size"
xdotool windowfocus --sync "$frame"
xdotool key ctrl+0
wait_until 10 "the window is $(frame_width) wide after Ctrl+0" width_is 640
zoomed_to 1
expect_panel actual "$demo" "${steps[@]}"

step "exit"
menu_exit
wait_until 10 "no question about unsaved edits" window_shown '^Niezapisane zmiany$'
xdotool key alt+p
wait_app_end
[ "$app_status" -eq 0 ] || fail "exit status after discarding is $app_status"
echo "PASS"
