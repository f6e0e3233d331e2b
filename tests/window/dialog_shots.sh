#!/usr/bin/env bash
# Makes the README's pictures of the square and palette dialogs, on level 0 of the demo cartridge.
# Run under an X server: xvfb-run -a -s '-screen 0 1024x768x24 -noreset' \
#   bash tests/window/dialog_shots.sh BUILD_DIR OUT_DIR
source "$(dirname "$0")/lib.sh"
out=$(realpath -m "${2:?usage: $0 BUILD_DIR OUT_DIR}")
mkdir -p "$out"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
start_app "$demo"
expect_panel opened "$demo"
xdotool windowfocus --sync "$frame"
xdotool key b
click_panel $((16 + 34 * 5 + 16)) $((232 + 34 + 16))  # square 15
xdotool key ctrl+e
wait_until 10 "no square dialog" window_shown '^Kwadrat 15$'
box=$(window_by_name '^Kwadrat 15$')
xdotool mousemove --window "$box" $((292 + 16 * 2 + 8)) 20 click 1
sleep 0.5
import -window "$box" "$out/square-dialog.png"
xdotool key Escape
wait_until 10 "the square dialog stays" window_gone '^Kwadrat 15$'
xdotool windowfocus --sync "$frame"
xdotool key ctrl+p
wait_until 10 "no palette dialog" window_shown '^Paleta planszy 0$'
sleep 0.5
import -window "$(window_by_name '^Paleta planszy 0$')" "$out/palette-dialog.png"
xdotool key Escape
wait_until 10 "the palette dialog stays" window_gone '^Paleta planszy 0$'
exit_app
echo "wrote $out/square-dialog.png and $out/palette-dialog.png"
