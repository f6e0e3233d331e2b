#!/usr/bin/env bash
# Undo and redo with Ctrl+Z and Ctrl+Y: a square put and an object drag undone, the square put
# redone, and the saved file holds exactly that; then the unsaved-edits question before E&xit
# (cancel keeps the editor, discard ends it) and before Open (asked before the file dialog).
source "$(dirname "$0")/lib.sh"

cart=$work/objects.nes
(cd "$work" && "$render" fixture "$cart") || fail "render_screen could not write the fixture cartridge"

step "start and open"
start_app
open_file "$cart"
expect_panel opened "$cart"

# Cell (1, 1) of the map, then square 2 of the picker: one step. Panel pixels, map not scrolled.
edits=(press 60 60 release 60 60 press 87 235 release 87 235)
step "put a square"
for ((i = 0; i < ${#edits[@]}; i += 3)); do
    pointer_to "${edits[i + 1]}" "${edits[i + 2]}"
    xdotool "$([ "${edits[i]}" = press ] && echo mousedown || echo mouseup)" 1
    sleep 0.05
done
edits+=(cycles 1)
expect_panel put "$cart" "${edits[@]}"

step "drag the apple by (30, 20)"
pointer_to 120 96
xdotool mousedown 1
for i in 1 2 3 4 5; do
    pointer_to $((120 + 6 * i)) $((96 + 4 * i))
    sleep 0.05
done
sleep 0.2
xdotool mouseup 1
edits+=(press 120 96 move 150 116 cycles 3 release 150 116 cycles 1)
expect_panel dragged "$cart" "${edits[@]}"

step "Ctrl+Z twice, Ctrl+Y once"
xdotool windowfocus --sync "$frame"
press_key ctrl+z
expect_panel undo-1 "$cart" "${edits[@]}" undo cycles 1
press_key ctrl+z
expect_panel undo-2 "$cart" "${edits[@]}" undo undo cycles 1
press_key ctrl+y
edits+=(undo undo redo cycles 1)
expect_panel redo "$cart" "${edits[@]}"

step "save as"
saved=$work/undone.nes
save_as "$saved"
map=$(info_value mapAddress "$cart")
width=$(info_value width "$cart")
expect_saved "$cart" "$saved" "$(file_offset 2 $((map + 1 + width))) 2" "${edits[@]}"

step "an edit, then E&xit asks; cancel keeps the editor"
pointer_to 121 235
xdotool click 1
menu_exit
wait_until 10 "no question about unsaved edits" window_shown '^Niezapisane zmiany$'
xdotool key Escape
wait_until 10 "the question did not close" window_gone '^Niezapisane zmiany$'
sleep 0.5
app_running || fail "cancel ended the editor"

step "File > Open asks before its dialog; cancel opens nothing"
choose_menu $file_menu_x 1
wait_until 10 "no question before Open" window_shown '^Niezapisane zmiany$'
window_gone '^Choose a file to open$' || fail "the Open dialog came before the question"
xdotool key Escape
wait_until 10 "the question did not close" window_gone '^Niezapisane zmiany$'
sleep 0.5
window_gone '^Choose a file to open$' || fail "cancel still showed the Open dialog"

step "E&xit, discard: the editor ends"
menu_exit
wait_until 10 "no question about unsaved edits" window_shown '^Niezapisane zmiany$'
xdotool key alt+p
wait_app_end
[ "$app_status" -eq 0 ] || fail "exit status after discarding is $app_status"
echo "PASS"
