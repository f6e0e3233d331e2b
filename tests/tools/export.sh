# tamlo-export as a command: the files it writes, damaged levels, argument errors.
# Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
export_tool="$build/tools/tamlo-export"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The width and height stored in a PNG file's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
listing() { ls -A "$1" 2>/dev/null | tr '\n' ' '; }

"$build/tools/tamlo-make-demo" demo.nes || { echo "FAIL: cannot make the demo cartridge" >&2; exit 1; }

# Chosen levels, each once, named with two digits.
expect 0 "$export_tool" demo.nes --level 7 --level 0 --level 7 --out some
[ "$(listing some)" = "level-00.png level-07.png " ] || fail "chosen levels wrote: $(listing some)"
for f in some/*.png; do
    size=$(png_size "$f")
    case "$size" in
        *x192) width=${size%x192}; [ $((width % 32)) -eq 0 ] && [ "$width" -gt 0 ] || fail "$f is $size" ;;
        *) fail "$f is $size, not 192 pixels high" ;;
    esac
done

# All fifty levels, into a directory that does not exist yet; objects are on by default.
expect 0 "$export_tool" demo.nes --out all/levels
[ "$(ls all/levels | wc -l)" -eq 50 ] || fail "all levels wrote: $(listing all/levels)"
[ -f all/levels/level-49.png ] || fail "no level-49.png"
grep -q "level 49 (50/50)" err.txt || fail "no progress line while all levels were written: $(cat err.txt)"
expect 0 "$export_tool" --no-objects demo.nes --out bare
expect 0 "$export_tool" demo.nes --no-objects --objects --out objects
cmp -s objects/level-00.png all/levels/level-00.png || fail "--objects after --no-objects did not win"
differ=0
for f in all/levels/*.png; do cmp -s "$f" "bare/${f##*/}" || differ=1; done
[ "$differ" -eq 1 ] || fail "no level looks different without its objects"

# A damaged level gets a message naming file and level, no file and a failing exit code;
# the other levels are still written.
cp demo.nes broken.nes
printf '\0\0' | dd of=broken.nes bs=1 seek=$((16 + 0x4000 + 0x70 + 2 * 3)) conv=notrunc status=none
expect 1 "$export_tool" broken.nes --level 2 --level 3 --level 4 --out broken
grep -q 'broken.nes' err.txt && grep -q 'level 3' err.txt || fail "message does not name file and level: $(cat err.txt)"
grep -q 'level [24]:' err.txt && fail "a sound level was reported: $(cat err.txt)"
[ "$(listing broken)" = "level-02.png level-04.png " ] || fail "damaged cartridge wrote: $(listing broken)"

# A cartridge of zeros is damaged everywhere: fifty messages and nothing written.
head -c 262160 /dev/zero >zero.nes
expect 1 "$export_tool" zero.nes --out zero
[ "$(grep -c 'level [0-9]*: damaged' err.txt)" -eq 50 ] || fail "not every level of zero.nes was reported"
[ -z "$(listing zero)" ] || fail "zero.nes wrote: $(listing zero)"

# Argument and file errors.
expect 2 "$export_tool"
expect 2 "$export_tool" demo.nes --level
expect 2 "$export_tool" demo.nes --level 50
expect 2 "$export_tool" demo.nes --level -1
expect 2 "$export_tool" demo.nes --level 3x
expect 2 "$export_tool" demo.nes --out
expect 2 "$export_tool" demo.nes --colour
expect 2 "$export_tool" demo.nes other.nes
expect 0 "$export_tool" --help
expect 1 "$export_tool" missing.nes --out missing
grep -q 'missing.nes' err.txt || fail "no message naming missing.nes"
[ ! -e missing ] || fail "a missing cartridge made the output directory"
expect 1 "$export_tool" demo.nes --out demo.nes --level 0
expect 1 "$export_tool" all --level 0

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "export tool: all checks passed"
