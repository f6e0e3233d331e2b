#!/usr/bin/env bash
# Edits brought back after the editor is killed: finished steps, a second's rest, SIGKILL; the next
# start asks, Return (the default) brings them back unsaved, and Save as writes exactly them. Then
# the same with the kill in the middle of a brush stroke: the finished steps come back, the half
# stroke does not.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

cell_x() { echo $((16 + 32 * $1 + 16)); }
cell_y() { echo $((16 + 32 * $1 + 16)); }
square_xy() { echo "$((16 + 34 * ($1 % 10) + 16)) $((232 + 34 * ($1 / 10) + 16))"; }
keys() {
    xdotool windowfocus --sync "$frame"
    xdotool key "$@"
}
steps=()
click_at() {
    click_panel "$1" "$2"
    steps+=(press "$1" "$2" release "$1" "$2")
}
stroke_row() {
    local row=$1 y
    y=$(cell_y "$row")
    pointer_to "$(cell_x 1)" "$y"
    xdotool mousedown 1
    for x in 2 4 6; do
        pointer_to "$(cell_x $x)" "$y"
        sleep 0.05
    done
}
kill_app() {
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# Starts the editor without a file and answers the recovery question with Return.
start_and_restore() {
    (cd "$work" && exec "$app" >"$work/stdout" 2>"$work/stderr") &
    app_pid=$!
    wait_until 30 "no question about the edits left" window_shown '^Odzyskiwanie zmian$'
    xdotool key Return
    wait_until 10 "the question did not close" window_gone '^Odzyskiwanie zmian$'
    wait_until 20 "the title does not show unsaved edits" window_shown '^TamloEdit ver\. alpha alpha alpha - \*'
    frame=$(window_by_name "$frame_title")
    wait_until 20 "no panel in the main window" find_panel_top
}

step "edits: a square put, a brush stroke; a second's rest, then SIGKILL"
start_app "$demo"
expect_panel opened "$demo"
keys b
steps+=(tool b)
read -r sx sy <<<"$(square_xy 5)"
click_at "$sx" "$sy"
stroke_row 1
xdotool mouseup 1
steps+=(press "$(cell_x 1)" "$(cell_y 1)" move "$(cell_x 6)" "$(cell_y 1)" release "$(cell_x 6)" "$(cell_y 1)")
click_at "$(cell_x 3)" "$(cell_y 3)"
expect_panel edited "$demo" "${steps[@]}"
sleep 1.5
kill_app
ls "$work/state/tamloedit/recovery/"*.journal >/dev/null || fail "no journal was left"

step "the next start asks; Return brings the edits back; Save as writes exactly them"
start_and_restore
saved=$work/restored.nes
save_as "$saved"
(cd "$work" && "$render" info "$demo" "${steps[@]}" save "$work/headless.nes" >/dev/null)
cmp "$saved" "$work/headless.nes" || fail "the restored edits saved differ from the edits made"
[ -z "$(ls "$work/state/tamloedit/recovery/" 2>/dev/null)" ] || fail "a journal is left after Save as"

step "a finished step, then SIGKILL in the middle of a brush stroke"
# The tool and the picker's square are not kept between runs: chosen again.
keys b
click_at "$sx" "$sy"
click_at "$(cell_x 5)" "$(cell_y 4)"
stroke_row 2
sleep 1.5
kill_app
xdotool mouseup 1 || true

step "the finished step comes back, the half stroke does not"
start_and_restore
again=$work/again.nes
save_as "$again"
(cd "$work" && "$render" info "$demo" "${steps[@]}" save "$work/headless.nes" >/dev/null)
cmp "$again" "$work/headless.nes" || fail "after the kill in a stroke the saved bytes differ from the finished steps"

step "exit"
exit_app
echo "PASS"
