#!/usr/bin/env bash
# A larger window shows more of the map: made 1800 x 760 on the widest level, the panel shows at
# least 1400 pixels of map and matches the headless rendering at its size; back at the start size
# it is the picture it always was. The size is kept for the next start.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
frame_size() { xdotool getwindowgeometry "$frame" | awk '/Geometry:/ { print $2 }'; }
size_is() { [ "$(frame_size)" = "$1" ]; }
# The widest level: the one whose map is widest, as the headless editor reads the demo.
widest=0 widest_width=0
for n in $(seq 0 49); do
    [ "$n" -eq 16 ] && continue
    w=$("$render" info "$demo" $(printf 'right %.0s' $(seq 1 "$n")) | awk '$1 == "width" { print $2 }')
    if [ "$w" -gt "$widest_width" ]; then widest=$n widest_width=$w; fi
done
[ "$widest_width" -ge 60 ] || fail "the demo's widest level is only $widest_width squares wide"
steps=()
for _ in $(seq 1 "$widest"); do steps+=(right); done

step "start, then $widest levels right: the widest ($widest_width squares)"
start_app "$demo"
xdotool windowmove "$frame" 0 0
expect_panel start "$demo"
start=$(frame_size)
start_height=${start#*x}
xdotool windowfocus --sync "$frame"
for _ in $(seq 1 "$widest"); do xdotool key Right; done
expect_panel widest "$demo" "${steps[@]}"

step "1800 x 760"
xdotool windowsize "$frame" 1800 760
wait_until 10 "the window is $(frame_size), not 1800x760" size_is 1800x760
# The panel takes all the height the window gained.
panel_h=$((460 + 760 - start_height))
sized=("${steps[@]}" size 1800 "$panel_h")
expect_panel large "$demo" "${sized[@]}"
view=$("$render" info "$demo" "${sized[@]}" | awk '$1 == "Level.view" { print $2 }')
[ "$view" -ge 1400 ] || fail "the map view is $view pixels wide at 1800 x 760"

step "a click far right on the map selects its cell"
click_panel 1500 100
steps_large=("${sized[@]}" press 1500 100 release 1500 100)
[ "$(info_value selectedX "$demo" "${steps_large[@]}")" -eq $(((1500 - 16) / 32)) ] ||
    fail "the click did not select cell $(((1500 - 16) / 32)) of row 2"
expect_panel clicked "$demo" "${steps_large[@]}"

step "back to the start size: the picture of today"
xdotool windowsize "$frame" "${start%x*}" "$start_height"
wait_until 10 "the window is $(frame_size), not $start" size_is "$start"
expect_panel small "$demo" "${steps_large[@]}" size 640 460

step "exit keeps the size"
xdotool windowsize "$frame" 1200 700
wait_until 10 "the window is $(frame_size), not 1200x700" size_is 1200x700
exit_app
grep -q '^width=1200$' "$XDG_CONFIG_HOME/tamloedit/settings.ini" || fail "the width was not kept: $(cat "$XDG_CONFIG_HOME/tamloedit/settings.ini")"
start_app "$demo"
wait_until 10 "the window is $(frame_size) at the next start, not 1200x700" size_is 1200x700
exit_app
echo "PASS"
