#!/usr/bin/env bash
# After Open, the panel shows what the editor draws headless; the Right key shows the next level;
# a click on a map cell and one on a square in the picker change exactly that cell's byte in bank 2;
# Left leads back.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"

step "start and open"
start_app
open_file "$demo"
expect_panel level0 "$demo"

step "Right key"
press_key Right
expect_panel level1 "$demo" right
[ "$(info_value level "$demo" right)" = 1 ] || fail "Right from level 0 does not lead to level 1"

# A map cell away from every object (a press there must select the cell, not an object).
cell=""
for candidate in "1 1" "2 1" "3 1" "1 2" "2 2" "3 2" "4 2" "5 3" "6 3" "7 4" "8 4" "9 1"; do
    read -r cx cy <<<"$candidate"
    px=$((16 + 32 * cx + 16)) py=$((16 + 32 * cy + 16))
    info=$( (cd "$work" && "$render" info "$demo" right press $px $py release $px $py) )
    if echo "$info" | grep -qx "selectedX $cx" && echo "$info" | grep -qx "selectedY $cy" &&
        echo "$info" | grep -qx "selectedObject -1"; then
        cell=$candidate
        break
    fi
done
[ -n "$cell" ] || fail "no free map cell among the candidates in level 1 of the demo"
width=$(echo "$info" | awk '$1 == "width" { print $2 }')
map_bank=$(echo "$info" | awk '$1 == "mapBank" { print $2 }')
map_address=$(echo "$info" | awk '$1 == "mapAddress" { print $2 }')
old=$(echo "$info" | awk -v y="$cy" -v x="$cx" '$1 == "map" && $2 == y { print $(3 + x) }')

# A square of the picker's first row that the cell does not hold yet.
square=1
[ "$square" != "$old" ] || square=2
sx=$((16 + 34 * square + 16)) sy=$((232 + 16))

step "edit cell ($cx, $cy): square $old -> $square"
click_panel $px $py
expect_panel cell-selected "$demo" right press $px $py release $px $py
click_panel $sx $sy
expect_panel cell-edited "$demo" right press $px $py release $px $py press $sx $sy release $sx $sy

step "save as"
saved=$work/edited.nes
save_as "$saved"
offset=$(file_offset "$map_bank" $((map_address + cx + cy * width)))
changes=$(changed_bytes "$demo" "$saved")
[ "$changes" = "$offset $square" ] ||
    fail "expected only byte $offset to become $square; changed (offset value): ${changes:-nothing}"

# Down is no level key; Left leads back to level 0.
step "Down and Left keys"
press_key Down
press_key Left
expect_panel back-to-level0 "$demo" right press $px $py release $px $py press $sx $sy release $sx $sy left

step "exit"
exit_app
echo "PASS"
