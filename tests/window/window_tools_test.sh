#!/usr/bin/env bash
# The map tools in the real window, chosen with their keys: a brush stroke, a rectangle copied
# with Ctrl+C and pasted on the next level with Ctrl+V, a fill, the grid; each stage against the
# headless rendering, the saved bytes against a headless replay, and undo of everything back to
# the file as opened.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

# Panel pixels of the middle of map cell (x, y) (the view unscrolled) and of picker square s.
cell_x() { echo $((16 + 32 * $1 + 16)); }
cell_y() { echo $((16 + 32 * $1 + 16)); }
square_xy() { echo "$((16 + 34 * ($1 % 10) + 16)) $((232 + 34 * ($1 / 10) + 16))"; }
keys() {
    xdotool windowfocus --sync "$frame"
    xdotool key "$@"
}
steps=()
# A left click at panel pixel (x, y), in the window and in the steps.
click_at() {
    click_panel "$1" "$2"
    steps+=(press "$1" "$2" release "$1" "$2")
}

step "start"
start_app "$demo"
expect_panel opened "$demo"

step "B, then a stroke along row 1 with square 5"
keys b
steps+=(tool b)
read -r sx sy <<<"$(square_xy 5)"
click_at "$sx" "$sy"
y=$(cell_y 1)
pointer_to "$(cell_x 1)" "$y"
xdotool mousedown 1
steps+=(press "$(cell_x 1)" "$y")
for x in 2 4 6 8; do
    pointer_to "$(cell_x $x)" "$y"
    sleep 0.05
done
xdotool mouseup 1
steps+=(move "$(cell_x 8)" "$y" release "$(cell_x 8)" "$y")
expect_panel stroke "$demo" "${steps[@]}"
row=$( (cd "$work" && "$render" info "$demo" "${steps[@]}") | awk '$1 == "map" && $2 == 1 { print $4, $5, $6, $7, $8, $9, $10, $11 }')
[ "$row" = "5 5 5 5 5 5 5 5" ] || fail "the stroke left row 1 as: $row"

step "R, a rectangle over cells (1, 1)-(3, 2), Ctrl+C"
keys r
steps+=(tool r)
pointer_to "$(cell_x 1)" "$(cell_y 1)"
xdotool mousedown 1
pointer_to "$(cell_x 2)" "$(cell_y 2)"
sleep 0.05
pointer_to "$(cell_x 3)" "$(cell_y 2)"
sleep 0.1
xdotool mouseup 1
steps+=(press "$(cell_x 1)" "$(cell_y 1)" move "$(cell_x 3)" "$(cell_y 2)" release "$(cell_x 3)" "$(cell_y 2)")
keys ctrl+c
steps+=(copy)
expect_panel rectangle "$demo" "${steps[@]}"

step "Right, Ctrl+V, the stamp follows the pointer, a click places it"
keys Right ctrl+v
steps+=(right paste)
pointer_to "$(cell_x 5)" "$(cell_y 3)"
steps+=(move "$(cell_x 5)" "$(cell_y 3)")
expect_panel stamp "$demo" "${steps[@]}"
click_at "$(cell_x 5)" "$(cell_y 3)"
keys Escape
steps+=(escape)
expect_panel pasted "$demo" "${steps[@]}"

step "the tool strip's Fill and Grid buttons (20 pixels above the panel), square 7 on cell (0, 0)"
click_panel $((4 + 3 * 32 + 15)) -20
click_panel $((4 + 4 * 32 + 10 + 15)) -20
steps+=(tool f grid)
read -r sx sy <<<"$(square_xy 7)"
click_at "$sx" "$sy"
click_at "$(cell_x 0)" "$(cell_y 0)"
expect_panel filled "$demo" "${steps[@]}"

step "save as: the bytes of the headless replay"
saved=$work/tools.nes
save_as "$saved"
(cd "$work" && "$render" info "$demo" "${steps[@]}" save "$work/replayed.nes" >/dev/null)
cmp "$saved" "$work/replayed.nes" || fail "the window's save differs from the headless replay's"
[ "$(changed_bytes "$demo" "$saved" | wc -l)" -gt 8 ] || fail "the tools changed too little: $(changed_bytes "$demo" "$saved")"

step "undo everything: the file as opened"
keys ctrl+z ctrl+z ctrl+z
steps+=(undo undo undo)
expect_panel undone "$demo" "${steps[@]}"
save_as "$work/undone.nes"
[ -z "$(changed_bytes "$demo" "$work/undone.nes")" ] || fail "undo left changes: $(changed_bytes "$demo" "$work/undone.nes")"

step "exit"
exit_app
echo "PASS"
