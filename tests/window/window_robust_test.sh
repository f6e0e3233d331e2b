#!/usr/bin/env bash
# What the editor promises against other programs and odd input: Save asks before replacing a file
# another program changed and keeps that version as the backup; a 100 MB clipboard text is refused
# without reading it, and the window keeps answering with its memory near its usual size, also
# when the clipboard's owner never answers (the status bar says so); a file
# name that is not UTF-8 is shown with escapes and saves; a settings file that begins with a
# byte-order mark is read, and one whose name is a link replaces the link, not its target; and GTK never complains of an invalid rectangle in the status bar.
source "$(dirname "$0")/lib.sh"

command -v xclip >/dev/null || fail "xclip is not installed (scripts/deps --test installs it)"
clip_pid=""
trap '[ -z "$clip_pid" ] || kill "$clip_pid" 2>/dev/null; cleanup' EXIT

mkdir -p "$work/carts" "$XDG_CONFIG_HOME/tamloedit"
demo=$work/carts/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
readonly program="TamloEdit ver. alpha alpha alpha"
title_is() { [ "$(xdotool getwindowname "$frame")" = "$1" ]; }
# An edit: cell (1, 3) gets square `1`.
edit_cell() {
    click_panel 64 128
    click_panel $((16 + 34 * $1 + 16)) 248
}
save_key() {
    xdotool windowfocus --sync "$frame"
    press_key ctrl+s
}
differs() { ! cmp -s "$1" "$2"; }
same() { cmp -s "$1" "$2"; }
clipboard_offers_text() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q UTF8_STRING; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status"; }
# The window reports its status texts on standard error, to read the clipboard's notice.
export TAMLO_REPORT_TEXTS=1
readonly no_answer="Schowek nie odpowiedział: program, który go trzyma, nie oddał tekstu"

step "settings.ini with a byte-order mark: read, the recent file kept"
printf '\xef\xbb\xbf[recent]\nfile1=%s\n' "$demo" >"$XDG_CONFIG_HOME/tamloedit/settings.ini"
start_app "$demo"
grep '^tamloedit: settings:' "$work/stderr" && fail "the settings were taken as damaged"

step "Save, then another program writes the file: Save asks, Anuluj keeps its version"
edit_cell 5
wait_until 10 "no unsaved mark" title_is "$program - *demo.nes"
save_key
wait_until 10 "the first Save made no backup" test -f "$demo.bak"
wait_until 10 "the title keeps the unsaved mark" title_is "$program - demo.nes"
cp "$demo" "$work/saved.nes"
printf '\x42' | dd of="$demo" bs=1 seek=300 conv=notrunc status=none
touch -r "$work/saved.nes" "$demo"  # the same size and time: only the bytes tell
cp "$demo" "$work/other.nes"
edit_cell 6
save_key
wait_until 10 "no question about the changed file" window_shown '^Plik zmieniony na dysku$'
xdotool key Return
wait_until 10 "the question did not close" window_gone '^Plik zmieniony na dysku$'
sleep 0.5
same "$demo" "$work/other.nes" || fail "Anuluj (the default) wrote over the other program's version"
title_is "$program - *demo.nes" || fail "the edit counts as saved after Anuluj"

step "Save again: Zastąp writes, and the other program's version is the backup"
save_key
wait_until 10 "no question about the changed file" window_shown '^Plik zmieniony na dysku$'
xdotool key alt+z
wait_until 10 "the question did not close" window_gone '^Plik zmieniony na dysku$'
wait_until 10 "Zastąp did not write the file" differs "$demo" "$work/other.nes"
wait_until 10 "the backup is not the other program's version" same "$demo.bak" "$work/other.nes"
wait_until 10 "the title keeps the unsaved mark" title_is "$program - demo.nes"
save_key
sleep 0.5
window_gone '^Plik zmieniony na dysku$' || fail "a Save over the editor's own version asked"
press_key Right  # the notice goes with the level: the status bar loses its field

# Ctrl+V, then Ctrl+G: the Go to box must show within LIMIT seconds of the paste.
paste_then_go_to() {
    local limit=$1 started
    xdotool windowfocus --sync "$frame"
    press_key ctrl+v
    started=$SECONDS
    press_key ctrl+g
    wait_until 15 "Ctrl+G got no answer after the paste" window_shown '^Idź do planszy$'
    [ $((SECONDS - started)) -le "$limit" ] || fail "Ctrl+G answered $((SECONDS - started)) s after the paste"
    xdotool key Escape
    wait_until 10 "the Go to box did not close" window_gone '^Idź do planszy$'
}

step "a 100 MB clipboard text: refused unread, Ctrl+G answers at once"
before=$(peak_kib)
head -c 100000000 /dev/zero | tr '\0' '7' >"$work/huge.txt"
xclip -quiet -selection clipboard -i "$work/huge.txt" >/dev/null 2>&1 &
clip_pid=$!
wait_until 20 "xclip did not take the clipboard" clipboard_offers_text
paste_then_go_to 3
after=$(peak_kib)
[ $((after - before)) -lt 30000 ] || fail "the peak memory grew by $(((after - before) / 1024)) MiB with the paste"
kill "$clip_pid" 2>/dev/null
clip_pid=""

# Both owners hold the clipboard and never send its text: one answers nothing, the other offers
# UTF8_STRING among its targets. Without a limit on the wait, Ctrl+V held the window for 30-60 s.
for mode in silent targets; do
    step "a clipboard owner that never answers ($mode): Ctrl+G answers within seconds, the status bar says so"
    "$build/tests/mute_clipboard" "$mode" >"$work/mute.out" 2>&1 &
    clip_pid=$!
    wait_until 10 "the mute owner did not take the clipboard" grep -q '^owner$' "$work/mute.out"
    marked=$(wc -l <"$work/stderr")
    paste_then_go_to 4
    wait_until 10 "the status bar did not say the clipboard gave no answer" \
        grep -q "^status: $no_answer\$" <(tail -n +"$((marked + 1))" "$work/stderr")
    kill "$clip_pid" 2>/dev/null
    wait "$clip_pid" 2>/dev/null || true
    clip_pid=""
    press_key Right  # the notice goes with the level, so the next one is reported afresh
done
exit_app

step "a file name in Latin-1: the title shows its byte as an escape, Save writes it"
# The settings' name is a link another program planted: the settings replace the link at exit,
# never the file it points to.
settings=$XDG_CONFIG_HOME/tamloedit/settings.ini
mv "$settings" "$work/victim.ini"
cp "$work/victim.ini" "$work/victim.old"
ln -s "$work/victim.ini" "$settings"
latin=$work/carts/$'gra-\xe9.nes'
cp "$work/saved.nes" "$latin"
start_app "$latin"
wait_until 10 "the title is \"$(xdotool getwindowname "$frame")\"" title_is "$program - gra-\\xE9.nes"
edit_cell 7
save_key
wait_until 10 "no backup of the Latin-1 file" test -f "$latin.bak"
wait_until 10 "the Latin-1 file was not saved" differs "$latin" "$work/saved.nes"
same "$latin.bak" "$work/saved.nes" || fail "the backup of the Latin-1 file is not what it held"
press_key Right
exit_app
cmp -s "$work/victim.ini" "$work/victim.old" || fail "the settings were written through the link at their name"
[ -f "$settings" ] && [ ! -L "$settings" ] || fail "the settings did not replace the link at their name"
grep -q "gra-" "$settings" || fail "the settings written in the link's place lack the recent file"

grep -q "Invalid rectangle" "$work/stderr" && fail "GTK drew an invalid rectangle: $(grep "Invalid rectangle" "$work/stderr")"
echo "PASS"
