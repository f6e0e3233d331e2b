# tamlo-diff as a command: equal files, a one-cell change, a palette change, a moved object and
# bytes outside every level, its exit codes as cmp's and its pictures. Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
diff_tool="$build/tools/tamlo-diff"
level_tool="$build/tools/tamlo-level"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

"$build/tools/tamlo-make-demo" demo.nes || { echo "FAIL: cannot make the demo cartridge" >&2; exit 1; }
cp demo.nes same.nes

# The cartridge's layout, as rom/CartridgeLayout.h gives it.
constant() { sed -n "s/.*constexpr [a-z]* $1 = \(0x[0-9A-Fa-f]*\|[0-9]*\);.*/\1/p" "$source_dir/rom/CartridgeLayout.h"; }
pointers=$(($(constant kLevelPointers)))
palette_at=$(($(constant kHeaderPalette)))
bank=$(($(constant kHeaderBank)))
byte() { od -An -tu1 -j"$1" -N1 demo.nes | tr -d ' '; }
word() { echo $(($(byte "$1") + 256 * $(byte $(($1 + 1))))); }
file_offset() { echo $((16 + bank * 0x4000 + $1 - 0x8000)); }
put() { printf "\\$(printf %03o "$2")" | dd of="$3" bs=1 seek="$1" conv=notrunc 2>/dev/null; }

# Equal files: nothing printed, exit 0.
out=$("$diff_tool" demo.nes same.nes 2>err.txt)
[ $? -eq 0 ] && [ -z "$out" ] || fail "equal files: exit $?, printed: $out $(cat err.txt)"

# One cell, through a map.
"$level_tool" export demo.nes 0 l0.tmx 2>/dev/null || fail "cannot export level 0"
awk 'done != 1 && /<data encoding="csv">/ { print; getline; sub(/^[0-9]+/, "3"); done = 1 } { print }' l0.tmx >cell.tmx
"$level_tool" import demo.nes 0 cell.tmx cell.nes 2>/dev/null || fail "cannot import the changed cell"
out=$("$diff_tool" demo.nes cell.nes)
[ $? -eq 1 ] || fail "a one-cell change did not exit 1"
[ "$out" = "level 0: 1 cell changed: (0, 0) 0 -> 2" ] || fail "one cell: $out"

# A moved object.
sed 's/x="745"/x="700"/' l0.tmx >moved.tmx
"$level_tool" import demo.nes 0 moved.tmx moved.nes 2>/dev/null || fail "cannot import the moved apple"
out=$("$diff_tool" demo.nes moved.nes)
[ $? -eq 1 ] && [ "$out" = "level 0: apple at entry 1 moved: x 745 -> 700" ] || fail "moved apple: $out"

# A palette colour of level 3: sub-palette 0, colour 1.
header=$(word $(file_offset $((pointers + 2 * 3))))
palette=$(word $(file_offset $((header + palette_at))))
colour=$(file_offset $((palette + 4)))
cp demo.nes colour.nes
put "$colour" $((($(byte "$colour") + 1) % 64)) colour.nes
out=$("$diff_tool" demo.nes colour.nes)
[ $? -eq 1 ] || fail "a palette change did not exit 1"
grep -q "^level 3: palette colours changed: 0.1 0x" <<<"$out" || fail "palette: $out"

# A byte outside every level (the file header's): reported, but the levels are the same.
cp demo.nes outside.nes
put 8 7 outside.nes
out=$("$diff_tool" demo.nes outside.nes)
[ $? -eq 0 ] || fail "a byte outside the levels counted as a level change"
[ "$out" = "outside the levels: 1 byte changed in 1 range (file offsets): 0x00008" ] || fail "outside: $out"

# --places limits the list; --png draws each changed level.
expect 1 "$diff_tool" --places 0 --png pictures demo.nes cell.nes
[ "$(ls pictures)" = "level-00.png" ] || fail "--png wrote: $(ls pictures)"

# Trouble: exit 2, as cmp.
expect 2 "$diff_tool" demo.nes
expect 2 "$diff_tool" demo.nes missing.nes
grep -q "missing.nes" err.txt || fail "a missing file is not named: $(cat err.txt)"
expect 2 "$diff_tool" --places x demo.nes same.nes
expect 2 "$diff_tool" --frob demo.nes same.nes
expect 0 "$diff_tool" --help
expect 0 "$diff_tool" --version

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "tamlo-diff: all checks passed"
