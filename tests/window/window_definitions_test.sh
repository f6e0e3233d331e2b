#!/usr/bin/env bash
# The square and palette dialogs in the real window: a square changed tile by tile and quarter by
# quarter and kept, a palette change cancelled (every byte back), another kept and then undone;
# the window against the headless rendering at each stage, the saved bytes against a replay; the
# tile chooser's tip names the tile under the pointer (read from standard error, TAMLO_REPORT_TEXTS).
source "$(dirname "$0")/lib.sh"
export TAMLO_REPORT_TEXTS=1

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

# Client pixels of the dialogs' parts (app/DefinitionDialogs.h).
square_place() { echo "$((12 + 64 * ($1 % 4) + 20)) $((12 + 64 * ($1 / 4) + 20))"; }
tile_xy() { echo "$((292 + 16 * ($1 % 16) + 8)) $((12 + 16 * ($1 / 16) + 8))"; }
quarter_choice() { echo "$((160 + 68 * $2 + 30)) $((284 + 28 * $1 + 11))"; }
swatch_xy() { echo "$((140 + 76 * $2 + 30)) $((12 + 44 * $1 + 18))"; }
colour_xy() { echo "$((12 + 30 * ($1 % 16) + 14)) $((12 + 30 * ($1 / 16) + 14))"; }
# A dialog is moved beside the main window, whose panel the shots must see whole.
aside() {
    xdotool windowmove "$1" 1400 0
    sleep 0.3
}
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.1
}
keys() {
    xdotool windowfocus --sync "$frame"
    xdotool key "$@"
}

step "start; the brush, so a picker click only chooses square 3"
start_app "$demo"
expect_panel opened "$demo"
keys b
click_panel $((16 + 34 * 3 + 16)) $((232 + 16))
steps=(tool b press $((16 + 34 * 3 + 16)) 248 release $((16 + 34 * 3 + 16)) 248)

step "Ctrl+E: tile 2 into places 0 and 5, sub-palette 2 for the bottom right quarter, OK"
keys ctrl+e
wait_until 10 "no square dialog" window_shown '^Kwadrat 3$'
box=$(window_by_name '^Kwadrat 3$')
aside "$box"
xdotool mousemove --window "$box" $(tile_xy 0x1A)
tip_shown() { grep -qxF 'tip: Kafelek 26 (0x1A)' "$work/stderr"; }
wait_until 10 "no tip \"Kafelek 26 (0x1A)\" over tile 26" tip_shown
click_in "$box" $(tile_xy 2)
click_in "$box" $(square_place 0)
click_in "$box" $(square_place 5)
click_in "$box" $(quarter_choice 3 2)
steps+=(square-begin 3 square-tile 0 2 square-tile 5 2 square-quarter 3 2)
expect_panel square-live "$demo" "${steps[@]}"
xdotool key Return
wait_until 10 "Return did not close the square dialog" window_gone '^Kwadrat 3$'
steps+=(change-end keep)
expect_panel square-kept "$demo" "${steps[@]}"

step "Ctrl+P: colour 0x2A for sub-palette 1's first colour, then Escape puts it back"
choose_colour() {
    keys ctrl+p
    wait_until 10 "no palette dialog" window_shown '^Paleta planszy 0$'
    box=$(window_by_name '^Paleta planszy 0$')
    aside "$box"
    click_in "$box" $(swatch_xy 2 0)
    wait_until 10 "no colour grid" window_shown '^Kolory NES$'
    click_in "$(window_by_name '^Kolory NES$')" $(colour_xy 0x2A)
    wait_until 10 "the colour grid stays" window_gone '^Kolory NES$'
}
choose_colour
expect_panel palette-live "$demo" "${steps[@]}" palette-begin palette-set 4 0x2A
xdotool key Escape
wait_until 10 "Escape did not close the palette dialog" window_gone '^Paleta planszy 0$'
expect_panel palette-cancelled "$demo" "${steps[@]}"

step "the same colour kept with OK, then undone with Ctrl+Z"
choose_colour
xdotool key Return
wait_until 10 "Return did not close the palette dialog" window_gone '^Paleta planszy 0$'
expect_panel palette-kept "$demo" "${steps[@]}" palette-begin palette-set 4 0x2A change-end keep
keys ctrl+z
steps+=(palette-begin palette-set 4 0x2A change-end keep undo)
expect_panel palette-undone "$demo" "${steps[@]}"

step "save as: the square's bytes alone changed, as the headless replay saves them"
save_as "$work/edited.nes"
(cd "$work" && "$render" info "$demo" "${steps[@]}" save "$work/replayed.nes" >/dev/null)
cmp "$work/edited.nes" "$work/replayed.nes" || fail "the window's save differs from the headless replay's"
changes=$(changed_bytes "$demo" "$work/edited.nes" | wc -l)
[ "$changes" -eq 3 ] || fail "expected 3 changed bytes (two tiles and the palette byte), got: $(changed_bytes "$demo" "$work/edited.nes")"

step "exit"
exit_app
echo "PASS"
