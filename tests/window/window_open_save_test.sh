#!/usr/bin/env bash
# File > Open and File > Save as through the real GTK dialogs: the saved file carries the fixed
# header and exactly the opened file's banks, whatever header and tail the opened file had.
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/my carts"
demo="$work/my carts/demo.nes"
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
[ "$(stat -c %s "$demo")" -eq 262160 ] || fail "the demo is $(stat -c %s "$demo") bytes"

# Another header and 100 bytes past the banks: neither may reach the saved file.
odd="$work/my carts/odd header.nes"
{
    printf 'NES\032\010\001\020\010TAMLOxxx'
    tail -c +17 "$demo"
    head -c 100 /dev/urandom
} >"$odd"

step "start"
start_app
step "open"
open_file "$odd"
expect_panel opened "$odd"

step "save as"
saved="$work/my carts/saved copy.nes"
save_as "$saved"

[ "$(stat -c %s "$saved")" -eq 262160 ] || fail "saved file is $(stat -c %s "$saved") bytes"
header=$(head -c 16 "$saved" | od -An -tx1 | tr -s ' \n' ' ')
[ "$header" = " 4e 45 53 1a 10 00 71 40 00 00 00 00 00 00 00 00 " ] || fail "saved header is$header"
cmp <(tail -c +17 "$saved") <(head -c 262160 "$odd" | tail -c +17) ||
    fail "the saved banks differ from the opened file's"

# A name typed without an extension is saved as a cartridge; when that ".nes" file exists the
# user is asked first, since the dialog only asked about the name typed.
step "save as a name without an extension"
save_as_typed() {
    menu_save_as
    wait_until 15 "no Save As dialog appeared" window_shown '^Save As$'
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    wait_until 15 "the Save As dialog did not close" window_gone '^Save As$'
}
save_as_typed "$work/my carts/plain"
wait_until 15 "plain.nes was not written" file_complete "$work/my carts/plain.nes"
[ ! -e "$work/my carts/plain" ] || fail "the name without extension was written too"
cmp -s "$work/my carts/plain.nes" "$saved" || fail "plain.nes differs from the saved copy"

step "the .nes file a typed name leads to is not replaced unasked"
printf 'keep me' >"$work/my carts/precious.nes"
save_as_typed "$work/my carts/precious"
wait_until 10 "no question before replacing precious.nes" window_shown '^Plik już istnieje$'
xdotool key Escape
wait_until 10 "the question did not close" window_gone '^Plik już istnieje$'
sleep 0.5
[ "$(cat "$work/my carts/precious.nes")" = "keep me" ] || fail "precious.nes was replaced after Anuluj"
save_as_typed "$work/my carts/precious"
wait_until 10 "no question before replacing precious.nes" window_shown '^Plik już istnieje$'
xdotool key alt+z
wait_until 15 "precious.nes was not replaced after Zastąp" file_complete "$work/my carts/precious.nes"

step "a name too long once .nes is added: the reason, no question, a box that fits the screen"
long_name=$(printf 'n%.0s' {1..252})
save_as_typed "$work/my carts/$long_name"
wait_until 10 "no \"Error\" box for a name too long" window_shown '^Error$'
window_gone '^Plik już istnieje$' || fail "asked about replacing a file that cannot exist"
box_width=$(xdotool getwindowgeometry "$(window_by_name '^Error$' | head -n 1)" | awk '/Geometry:/ { split($2, g, "x"); print g[1] }')
[ "$box_width" -le 1024 ] || fail "the \"Error\" box is $box_width pixels wide, wider than the screen"
grep -q "File name too long" "$work/stderr" || fail "the box does not give the reason: $(cat "$work/stderr")"
close_box Error
[ -z "$(find "$work/my carts" -name 'n*')" ] || fail "a file was written for the name too long"

# Still usable after saving: the window keeps working and ends normally.
step "exit"
exit_app
echo "PASS"
