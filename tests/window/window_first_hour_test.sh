#!/usr/bin/env bash
# What a new designer meets first: a picker scrolled down on a level of many squares comes back
# within the squares of a level of few; the Edit menu's Undo names its step and the status bar says
# what was undone; an object dragged past the map view's edge scrolls the view, and Escape during
# a drag puts the object back with no step to undo.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
export TAMLO_REPORT_TEXTS=1
reported() { grep -qF -- "$1" "$work/stderr"; }

step "start and open the demo"
start_app
open_file "$demo"
expect_panel opened "$demo"

# Level 10 has 251 squares, level 0 99: the picker's down arrow (panel pixel 359, 427) held on
# level 10 scrolls it far past where level 0's squares end.
step "the picker scrolled to the end of level 10, then Home: back within level 0's squares"
press_key Next
steps=(pagedown)
expect_panel level10 "$demo" "${steps[@]}"
pointer_to 359 427
xdotool mousedown 1
expect_panel picker-end "$demo" "${steps[@]}" press 359 427 cycles 400
xdotool mouseup 1
steps+=(press 359 427 cycles 400 release 359 427)
read -r _ scrolled <<<"$(info_value SquaresList.scroll "$demo" "${steps[@]}")"
press_key Home
steps+=(home)
expect_panel level0-again "$demo" "${steps[@]}"
read -r _ content_height <<<"$(info_value SquaresList.content "$demo" "${steps[@]}")"
read -r _ view_height <<<"$(info_value SquaresList.view "$demo" "${steps[@]}")"
read -r _ scroll <<<"$(info_value SquaresList.scroll "$demo" "${steps[@]}")"
[ "$scrolled" -gt $((content_height - view_height)) ] || fail "level 10's picker scrolled only to $scrolled"
[ "$scroll" -le $((content_height - view_height)) ] ||
    fail "the picker stayed scrolled to $scroll, past level 0's squares ($content_height - $view_height)"

step "a brush stroke of five cells: Undo names it, and after Ctrl+Z the status bar says what was undone"
press_key b
click_panel 60 250  # the brush: a picker click only chooses square 1
pointer_to 30 30
xdotool mousedown 1
pointer_to 90 30
pointer_to 150 30
xdotool mouseup 1
steps+=(tool b press 60 250 release 60 250 press 30 30 move 90 30 move 150 30 cycles 1 release 150 30)
expect_panel stroke "$demo" "${steps[@]}"
wait_until 10 "the Undo item does not name the stroke" reported $'item: &Undo: pędzel (5 pól)\tCtrl+Z'
press_key ctrl+z
steps+=(undo)
expect_panel undone "$demo" "${steps[@]}"
wait_until 10 "the status bar does not say what was undone" reported "status: Cofnięto: pędzel (5 pól)"
wait_until 10 "the Redo item does not name the stroke" reported $'item: &Redo: pędzel (5 pól)\tCtrl+Y'
exit_app

# The fixture's level 0 is 640 pixels wide in a 380-pixel view; its apple lies at panel (116, 96).
cart=$work/objects.nes
(cd "$work" && "$render" fixture "$cart") || fail "render_screen could not write the fixture cartridge"
step "the apple dragged past the map view's right edge scrolls the view"
start_app
open_file "$cart"
expect_panel fixture "$cart"
pointer_to 120 96
xdotool mousedown 1
drag=(press 120 96)
for x in 250 390 420 421 422 423; do
    pointer_to "$x" 96
    sleep 0.1  # each move is applied as it comes; the pauses let the redraw cycle show it
    drag+=(move "$x" 96 cycles 1)
done
expect_panel dragged-past "$cart" "${drag[@]}"
read -r scrolled _ <<<"$(info_value Level.scroll "$cart" "${drag[@]}")"
[ "$scrolled" -gt 0 ] || fail "the view did not scroll along the drag"

step "Escape during the drag puts the apple back; nothing to undo"
press_key Escape
xdotool mouseup 1
drag+=(escape release 423 96)
expect_panel escaped "$cart" "${drag[@]}"
# A step left behind would name the drag on the Undo item once the button is up.
sleep 0.5
last_undo=$(grep -F 'item: &Undo' "$work/stderr" | tail -n 1)
[ "$last_undo" = $'item: &Undo\tCtrl+Z' ] || fail "after Escape the Undo item reads: $last_undo"
press_key ctrl+z
expect_panel escaped-undo "$cart" "${drag[@]}"
save_as "$work/escaped.nes"
cmp -s "$cart" "$work/escaped.nes" || fail "the escaped drag changed bytes: $(changed_bytes "$cart" "$work/escaped.nes")"

step "exit"
exit_app
echo "PASS"
