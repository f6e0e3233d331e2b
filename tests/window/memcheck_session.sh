#!/usr/bin/env bash
# One editing session in the real window, for a run under the sanitizers: opens the demo, steps
# through every level and back, edits a map cell, opens a small cartridge, drags an apple and a
# drop's end, saves, and quits. Prints the editor's standard error at the end.
source "$(dirname "$0")/lib.sh"

"$build/tools/tamlo-make-demo" "$work/demo.nes" >/dev/null || fail "no demo cartridge"
(cd "$work" && "$render" fixture "$work/objects.nes") || fail "no fixture cartridge"

start_app
open_file "$work/demo.nes"
for ((i = 0; i < 50; i++)); do press_key Right; sleep 0.05; done
for ((i = 0; i < 50; i++)); do press_key Left; sleep 0.05; done
click_panel 40 40     # a map cell
click_panel 60 250    # a square in the picker
save_as "$work/demo-edited.nes"

open_file "$work/objects.nes"
for drag in "120 96 150 116" "220 121 220 141"; do
    set -- $drag
    pointer_to "$1" "$2"
    xdotool mousedown 1
    for i in 1 2 3 4 5; do
        pointer_to $(($1 + ($3 - $1) * i / 5)) $(($2 + ($4 - $2) * i / 5))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
done
save_as "$work/objects-edited.nes"
menu_exit
wait_app_end 60
echo "exit status $app_status"
echo "--- standard error of the editor"
cat "$work/stderr"
