#!/usr/bin/env bash
# Makes the README's picture of the editor: the demo cartridge open at level 0, a cell selected,
# the grid shown, a rectangle marked, the pointer over the map; with ZOOM 2, at 2x with the
# overview shown; with ZOOM max, maximized on a 1920 x 1080 screen, on the widest level with the
# overview. Run under an X server: xvfb-run -a -s '-screen 0 2048x1536x24 -noreset' \
#   bash tests/window/screenshot.sh BUILD_DIR OUT.png [ZOOM]
source "$(dirname "$0")/lib.sh"
out=$(realpath -m "${2:?usage: $0 BUILD_DIR OUT.png [ZOOM]}")
zoom=${3:-1}

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
start_app "$demo"
expect_panel opened "$demo"
if [ "$zoom" = 2 ]; then
    xdotool windowfocus --sync "$frame"
    xdotool key ctrl+plus
    zoomed_to 2
    height=$(frame_height)
    xdotool key ctrl+m
    wait_until 10 "the window did not grow for the overview" taller_than "$height"
fi
if [ "$zoom" = max ]; then
    # No window manager maximizes under Xvfb: the window is given the whole screen less a panel.
    xdotool windowmove --sync "$frame" 0 0
    xdotool windowsize --sync "$frame" 1920 1050
    xdotool windowfocus --sync "$frame"
    xdotool key ctrl+m
    for _ in $(seq 1 19); do xdotool key Right; done
    sleep 1
    xdotool mousemove --window "$frame" 900 150
    sleep 0.5
    import -window "$frame" -depth 8 "ppm:$work/editor.ppm" 2>/dev/null
    convert "$work/editor.ppm" "$out"
    exit_app
    echo "wrote $out"
    exit 0
fi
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
# The window grew downwards from where it started: all of it on the screen, for the shot.
xdotool windowmove --sync "$frame" 0 0
import -window "$frame" -depth 8 "ppm:$work/editor.ppm" 2>/dev/null  # as seen, at any zoom
convert "$work/editor.ppm" "$out"
exit_app
echo "wrote $out"
