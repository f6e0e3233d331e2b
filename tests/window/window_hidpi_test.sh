#!/usr/bin/env bash
# At GTK's window scale 2 (HiDPI) every panel pixel is an exact 2x2 square of its colour: moving
# the cell selection leaves no smoothed ghost of the frame where it was. The shots are brought to
# panel pixels, where a block of mixed colours stands out, and compared with the headless rendering.
# The same at zoom 2 on top, where the X server scales the picture: every pixel a 4x4 square.
export GDK_SCALE=2
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

step "start at scale 2"
start_app "$demo"
expect_panel opened "$demo"

# The selection moves from cell (0, 0) to (1, 3), then to (3, 4): the frames drawn before are
# repainted by the changed areas alone.
steps=()
for cell in "64 128" "112 160"; do
    read -r x y <<<"$cell"
    step "select the cell at panel pixel ($x, $y)"
    click_panel "$x" "$y"
    steps+=(press "$x" "$y" release "$x" "$y")
    expect_panel "selected-$x-$y" "$demo" "${steps[@]}"
done

step "zoom 2 at scale 2, then select the cell at panel pixel (80, 96)"
xdotool windowmove "$frame" 0 0
xdotool windowfocus --sync "$frame"
xdotool key ctrl+plus
zoomed_to 2
expect_panel zoomed "$demo" "${steps[@]}"
click_panel 80 96
steps+=(press 80 96 release 80 96)
expect_panel zoomed-selected "$demo" "${steps[@]}"

step "exit"
exit_app
echo "PASS"
