#!/usr/bin/env bash
# View > Overview (Ctrl+M): a strip under the picture with the whole map of the level shown and a
# frame around the part the map view shows, as the headless editor makes it; a click in it moves
# the map view there; it follows an edit and the next level.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
readonly strip_width=632 strip_height=48  # the strip's picture inside its 4-pixel margin

# Compares the strip in a screenshot with the headless overview after the same steps.
expect_overview() {
    local label=$1 deadline=$((SECONDS + 20)) diff=""
    shift
    (cd "$work" && "$render" overview "$demo" "$work/want-$label.ppm" $strip_width $strip_height "$@") ||
        fail "render_screen made no overview"
    while :; do
        screenshot "$work/shot-$label.ppm"
        convert "$work/shot-$label.ppm" -crop ${strip_width}x${strip_height}+4+$((menu_height + panel_height + 4)) +repage \
            -depth 8 "ppm:$work/strip-$label.ppm"
        diff=$(compare -metric AE "$work/strip-$label.ppm" "$work/want-$label.ppm" null: 2>&1) || true
        [ "$diff" = 0 ] && return 0
        [ $SECONDS -lt $deadline ] || break
        sleep 0.2
    done
    keep "$work/shot-$label.ppm"
    fail "$label: $diff overview pixels differ from the headless overview"
}

step "start, Ctrl+M: the window grows by the strip"
start_app "$demo"
expect_panel opened "$demo"
height=$(frame_height)
xdotool windowfocus --sync "$frame"
xdotool key ctrl+m
wait_until 10 "the window did not grow for the overview" taller_than "$height"
expect_panel with-overview "$demo"
expect_overview opened

step "a click in the strip moves the map view there"
x=$((220 + 150))  # the demo's first level is 24 squares: 8-pixel squares from x 220 of the strip
click_panel $((4 + x)) $((panel_height + 4 + 24))
steps=(overview-click $strip_width $strip_height $x)
expect_panel moved "$demo" "${steps[@]}"
[ "$(info_value Level.scroll "$demo" "${steps[@]}")" != "0 0" ] || fail "the headless click moved nothing"
expect_overview moved "${steps[@]}"

step "an edit and the next level show in the strip"
click_panel 380 128
click_panel $((16 + 34 * 5 + 16)) 248
steps+=(press 380 128 release 380 128 press $((16 + 34 * 5 + 16)) 248 release $((16 + 34 * 5 + 16)) 248)
expect_overview edited "${steps[@]}"
xdotool windowfocus --sync "$frame"
xdotool key Right
steps+=(right)
expect_overview next "${steps[@]}"

step "Ctrl+M again: the window as before"
xdotool key ctrl+m
wait_until 10 "the window did not shrink back" bash -c "[ \"\$(xdotool getwindowgeometry $frame | awk '/Geometry:/ { split(\$2, g, \"x\"); print g[2] }')\" -eq $height ]"
menu_exit
wait_until 10 "no question about unsaved edits" window_shown '^Niezapisane zmiany$'
xdotool key alt+p
wait_app_end
echo "PASS"
