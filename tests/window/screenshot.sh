#!/usr/bin/env bash
# Makes the README's picture of the editor: the demo cartridge open at level 0, a cell selected,
# the grid shown, a rectangle marked, the pointer over the map. Run under an X server: xvfb-run -a -s '-screen 0 1024x768x24 -noreset' \
#   bash tests/window/screenshot.sh BUILD_DIR OUT.png
source "$(dirname "$0")/lib.sh"
out=$(realpath -m "${2:?usage: $0 BUILD_DIR OUT.png}")

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
start_app "$demo"
expect_panel opened "$demo"
click_panel 120 90
# The grid, and a rectangle marked with the Rectangle select tool.
xdotool windowfocus --sync "$frame"
xdotool key g r
pointer_to 176 80
xdotool mousedown 1
pointer_to 300 180
sleep 0.1
xdotool mouseup 1
pointer_to 260 150
expect_panel selected "$demo" press 120 90 release 120 90 grid tool r press 176 80 move 300 180 release 300 180 \
    move 260 150
sleep 0.5  # the status bar follows in the next idle cycle
screenshot "$work/editor.ppm"
convert "$work/editor.ppm" "$out"
exit_app
echo "wrote $out"
