#!/usr/bin/env bash
# Everyday file handling: the file's name in the title, a square written into a cell scrolled out
# of sight brings the cell back, Save (Ctrl+S and the menu) keeps the file's earlier content as
# NAME.nes.bak once, Save as starts at the open file, Open errors name the file and the reason,
# and the level keys stay silent without a cartridge.
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/carts"
demo=$work/carts/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
cp "$demo" "$work/original.nes"

title() { xdotool getwindowname "$frame"; }
title_is() { [ "$(title)" = "$1" ]; }
readonly program="TamloEdit ver. alpha alpha alpha"

step "start with the file named: its name in the title"
start_app "$demo"
expect_panel opened "$demo"
wait_until 10 "the title is \"$(title)\"" title_is "$program - demo.nes"

# Cell (1, 3) of level 0, away from every object; the map is scrolled to its end, which hides
# the cell; then square 5 of the picker is written into it.
px=64 py=128 sx=$((16 + 34 * 5 + 16)) sy=248
select_cell=(press $px $py release $px $py)
[ "$(info_value selectedX "$demo" "${select_cell[@]}") $(info_value selectedY "$demo" "${select_cell[@]}")" = "1 3" ] &&
    [ "$(info_value selectedObject "$demo" "${select_cell[@]}")" = -1 ] || fail "cell (1, 3) cannot be selected alone"
scroll_away=(press 391 213 cycles 400 release 391 213)
write=(press $sx $sy release $sx $sy)

step "a square written out of sight: the view comes back to the cell"
click_panel $px $py
pointer_to 391 213
xdotool mousedown 1
expect_panel scrolled "$demo" "${select_cell[@]}" press 391 213 cycles 400
xdotool mouseup 1
[ "$(info_value Level.scroll "$demo" "${select_cell[@]}" "${scroll_away[@]}")" = "388 0" ] ||
    fail "the map's end does not hide cell (1, 3)"
click_panel $sx $sy
expect_panel written "$demo" "${select_cell[@]}" "${scroll_away[@]}" "${write[@]}"
[ "$(info_value Level.scroll "$demo" "${select_cell[@]}" "${scroll_away[@]}" "${write[@]}")" = "32 0" ] ||
    fail "the headless editor does not bring cell (1, 3) back"
wait_until 10 "the title is \"$(title)\", without the unsaved mark" title_is "$program - *demo.nes"

map=$(info_value mapAddress "$demo")
width=$(info_value width "$demo")
cell_offset=$(file_offset 2 $((map + 1 + 3 * width)))
# demo.nes differs from the original in cell (1, 3) alone, which holds square $1.
cell_holds() { [ "$(changed_bytes "$work/original.nes" "$demo")" = "$cell_offset $1" ]; }

step "Ctrl+S saves over the file and keeps what it held as demo.nes.bak"
xdotool windowfocus --sync "$frame"
press_key ctrl+s
wait_until 15 "Ctrl+S did not write square 5 into demo.nes" cell_holds 5
cmp "$demo.bak" "$work/original.nes" || fail "the backup is not the file as it was"
expect_saved "$work/original.nes" "$demo" "$cell_offset 5" "${select_cell[@]}" "${scroll_away[@]}" "${write[@]}"
wait_until 10 "the title is \"$(title)\" after saving" title_is "$program - demo.nes"

step "File > Save again: the backup stays as it was"
click_panel $((sx + 34)) $sy
menu_save
wait_until 15 "File > Save did not write square 6 into demo.nes" cell_holds 6
cmp "$demo.bak" "$work/original.nes" || fail "the second save replaced the backup"

step "Save as starts at the open file: Return there asks, and Replace saves over it"
click_panel $((sx + 68)) $sy
menu_save_as
wait_until 15 "no Save As dialog appeared" window_shown '^Save As$'
sleep 0.5  # the dialog fills its name field after it shows
xdotool key Return
sleep 1  # the toolkit's question about replacing the file, inside the dialog
cell_holds 6 || fail "Save as replaced demo.nes without asking"
xdotool key alt+r
wait_until 15 "the Save As dialog did not close" window_gone '^Save As$'
wait_until 15 "Save as did not write square 7 into demo.nes" cell_holds 7
[ -z "$(find "$work" -name '*[*?]*')" ] || fail "a file with a wildcard in its name was written"

step "Open of a missing file: the box names it and the reason; the open cartridge stays"
open_file "$work/carts/missing.nes"
close_box Error
grep -q "^$work/carts/missing.nes\$" "$work/stderr" && grep -q '^No such file or directory$' "$work/stderr" ||
    fail "the box does not name the file and the reason: $(cat "$work/stderr")"
grep -q "Skopany" "$work/stderr" && fail "a missing file is called a damaged cartridge"
wait_until 10 "the title is \"$(title)\" after the failed Open" title_is "$program - demo.nes"

step "the Open dialog starts in the open file's folder: a bare name is found there"
cp "$work/original.nes" "$work/carts/second.nes"
open_file second.nes
wait_until 10 "the title is \"$(title)\": second.nes was not opened from the folder" title_is "$program - second.nes"

step "unsaved edits before Open: Zapisz saves over the open file, then the Open dialog comes"
click_panel $px $py
click_panel $sx $sy
wait_until 10 "the title is \"$(title)\", without the unsaved mark" title_is "$program - *second.nes"
menu_open
wait_until 10 "no question about the unsaved edit" window_shown '^Niezapisane zmiany$'
xdotool key alt+s
wait_until 15 "Zapisz did not save second.nes" eval '! cmp -s "$work/carts/second.nes" "$work/original.nes"'
[ -f "$work/carts/second.nes.bak" ] || fail "Zapisz kept no backup, unlike File > Save"
wait_until 15 "no Open dialog after Zapisz" window_shown '^Choose a file to open$'
xdotool key Escape
wait_until 15 "the Open dialog did not close" window_gone '^Choose a file to open$'
wait_until 10 "the title is \"$(title)\" after saving" title_is "$program - second.nes"
exit_app

step "the level keys and Go to do nothing without a cartridge"
start_app "$work/carts/missing.nes"
close_box Error
xdotool windowfocus --sync "$frame"
for key in Right Left Home End Prior Next ctrl+g; do press_key $key; done
sleep 1  # a box would appear within this time; nothing else to poll for
window_gone '^Error$' || fail "a level key brought the \"Error\" box"
window_gone '^Idź do planszy$' || fail "Go to asked for a level"
[ "$(grep -c '^tamloedit: Error' "$work/stderr")" -eq 1 ] || fail "more than one box: $(cat "$work/stderr")"
exit_app

step "a folder named on the command line: \"not a regular file\""
start_app "$work/carts"
close_box Error
grep -q "^$work/carts\$" "$work/stderr" && grep -q '^not a regular file$' "$work/stderr" ||
    fail "the box does not name the folder and the reason: $(cat "$work/stderr")"
expect_panel folder -
exit_app
echo "PASS"
