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

# Still usable after saving: the window keeps working and ends normally.
step "exit"
exit_app
echo "PASS"
