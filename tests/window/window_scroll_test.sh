#!/usr/bin/env bash
# Holding a scroll arrow with the mouse scrolls the view, one step per redraw, up to its end;
# the release lets go of the arrow.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

step "start and open"
start_app
open_file "$demo"
expect_panel level0 "$demo"

# Holds the arrow at panel pixel (x, y) until the view has scrolled to its end, then lets go.
# `done_steps` carries the input so far, for the headless rendering.
done_steps=()
hold_arrow() {
    local label=$1 x=$2 y=$3
    pointer_to "$x" "$y"
    xdotool mousedown 1
    expect_panel "$label-held" "$demo" "${done_steps[@]}" press "$x" "$y" cycles 400
    xdotool mouseup 1
    done_steps+=(press "$x" "$y" cycles 400 release "$x" "$y")
    expect_panel "$label-released" "$demo" "${done_steps[@]}"
}

# The picker's down arrow: right of the view (x 16 + 338), at the bottom of it (y 232 + 200).
scroll_before=$(info_value SquaresList.scroll "$demo")
step "hold the picker's down arrow"
hold_arrow picker-down 359 427
scroll_after=$(info_value SquaresList.scroll "$demo" "${done_steps[@]}")
[ "$scroll_after" != "$scroll_before" ] || fail "the picker did not scroll (offset $scroll_after)"

# The map's right arrow, when the first level is wider than its 380-pixel view.
content=$(info_value Level.content "$demo")
if [ "${content% *}" -gt 380 ]; then
    step "hold the map's right arrow"
    hold_arrow map-right 391 213
    [ "$(info_value Level.scroll "$demo" "${done_steps[@]}")" = "$((${content% *} - 380)) 0" ] ||
        fail "the map did not scroll to its end"
fi

step "exit"
exit_app
echo "PASS"
