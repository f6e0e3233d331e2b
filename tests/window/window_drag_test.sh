#!/usr/bin/env bash
# Dragging with the mouse: an apple moved as a whole, a drop's range stretched at its bottom end;
# the save changes exactly their parameter bytes in bank 1.
source "$(dirname "$0")/lib.sh"

# Level 0 holds an apple at (100, 80) (record at 0x8BBB: x word, y) and a drop at x 200 from
# top 40 to bottom 100 (record at 0x8CA8: x word, top, bottom, spare). Level pixel (x, y) lies
# at panel pixel (16 + x, 16 + y) while the map is not scrolled.
cart=$work/objects.nes
(cd "$work" && "$render" fixture "$cart") || fail "render_screen could not write the fixture cartridge"

step "start and open"
start_app
open_file "$cart"
expect_panel opened "$cart"

# Drags from panel pixel (x0, y0) to (x1, y1) in small steps, checks the picture while the button
# is still held, then releases. `done_steps` carries the input so far, for the headless rendering.
done_steps=()
drag() {
    local label=$1 x0=$2 y0=$3 x1=$4 y1=$5 i
    pointer_to "$x0" "$y0"
    xdotool mousedown 1
    for i in 1 2 3 4 5; do
        pointer_to $((x0 + (x1 - x0) * i / 5)) $((y0 + (y1 - y0) * i / 5))
        sleep 0.05  # each redraw applies the pointer once
    done
    expect_panel "$label-held" "$cart" "${done_steps[@]}" press "$x0" "$y0" move "$x1" "$y1" cycles 3
    xdotool mouseup 1
    done_steps+=(press "$x0" "$y0" move "$x1" "$y1" cycles 3 release "$x1" "$y1" cycles 1)
    expect_panel "$label-released" "$cart" "${done_steps[@]}"
}

step "move the apple by (30, 20)"
drag apple 120 96 150 116
step "stretch the drop's bottom end by 20"
drag drop-bottom 220 121 220 141

step "save as"
saved=$work/dragged.nes
save_as "$saved"
expected="$(file_offset 1 0x8BBB) 130
$(file_offset 1 0x8BBD) 100
$(file_offset 1 0x8CAB) 120"
expect_saved "$cart" "$saved" "$expected" "${done_steps[@]}"

step "exit"
exit_app
echo "PASS"
