# tamlo-patch as a command: both formats, files, exit codes, refusals. Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
patch_tool="$(cd "$1" && pwd)/tools/tamlo-patch"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

# Nothing but the named files may be in the directory (no output, no temporary file left over).
only_files() {
    local have
    have=$(ls -A | grep -v -e '^err.txt$' -e '^out.txt$' | sort | tr '\n' ' ')
    [ "$have" = "$* " ] || fail "directory holds: $have; expected: $*"
}
# The CRC32 of a file as gzip computes it, in the tool's notation.
crc_of() { printf '0x%s' "$(gzip -c <"$1" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')"; }

head -c 262160 /dev/urandom >orig.nes
cp orig.nes edited.nes
printf '\x99\x98' | dd of=edited.nes bs=1 seek=40000 conv=notrunc status=none
printf 'extra' >>edited.nes

# IPS: made, summarized, applied.
expect 0 "$patch_tool" make orig.nes edited.nes fix.ips >out.txt
[ "$(cat out.txt)" = "IPS patch fix.ips: 2 records, 25 bytes" ] || fail "make printed: $(cat out.txt)"
expect 0 "$patch_tool" apply orig.nes fix.ips out.nes
cmp -s out.nes edited.nes || fail "apply did not give back the edited file"
[ "$(head -c 5 fix.ips)" = PATCH ] || fail "patch does not begin with PATCH"
expect 0 "$patch_tool" info fix.ips >out.txt
grep -q '^format: *IPS$' out.txt && grep -q '^records: *2 ' out.txt || fail "IPS info printed: $(cat out.txt)"

# BPS: chosen by the name or by --bps, applied by its magic, described by info.
expect 0 "$patch_tool" make orig.nes edited.nes fix.bps >out.txt
grep -Eq '^BPS patch fix\.bps: [0-9]+ actions, [0-9]+ bytes$' out.txt || fail "BPS make printed: $(cat out.txt)"
[ "$(head -c 4 fix.bps)" = BPS1 ] || fail "fix.bps does not begin with BPS1"
[ "$(stat -c %s fix.bps)" -lt 100 ] || fail "fix.bps is $(stat -c %s fix.bps) bytes for a 7-byte change"
expect 0 "$patch_tool" make --bps orig.nes edited.nes fix.patch >/dev/null
cmp -s fix.bps fix.patch || fail "--bps did not write the same BPS patch"
rm fix.patch
rm out.nes
expect 0 "$patch_tool" apply orig.nes fix.bps out.nes
cmp -s out.nes edited.nes || fail "BPS apply did not give back the edited file"
rm out.nes
expect 0 "$patch_tool" info fix.bps >out.txt
for line in "format: *BPS" "source size: *262160 bytes" "target size: *262165 bytes" \
    "source CRC32: *$(crc_of orig.nes)" "target CRC32: *$(crc_of edited.nes)"; do
    grep -q "^$line\$" out.txt || fail "BPS info lacks \"$line\": $(cat out.txt)"
done

# A BPS patch made for another file names both checksums and writes nothing.
expect 1 "$patch_tool" apply edited.nes fix.bps out.nes
grep -q "fix.bps: made for another file: source CRC32 is $(crc_of edited.nes), the patch expects $(crc_of orig.nes)" err.txt ||
    fail "wrong-source message: $(cat err.txt)"
[ ! -e out.nes ] || fail "a BPS patch for another file wrote out.nes"

# Applying again replaces an existing output completely.
head -c 999999 /dev/zero >out.nes
expect 0 "$patch_tool" apply orig.nes fix.ips out.nes
cmp -s out.nes edited.nes || fail "an existing output was not replaced"
rm out.nes

# The output may never be an input: by name, by another path, by a hard or symbolic link.
ln orig.nes hard.nes
ln -s orig.nes soft.nes
for out in orig.nes ./orig.nes hard.nes soft.nes fix.ips; do
    expect 1 "$patch_tool" apply orig.nes fix.ips "$out"
    grep -q 'input' err.txt || fail "no reason given for refusing $out"
done
cmp -s orig.nes hard.nes || fail "the cartridge was changed"
cp edited.nes keep.nes
expect 1 "$patch_tool" make orig.nes edited.nes edited.nes
cmp -s edited.nes keep.nes || fail "make wrote over its input"
rm keep.nes
rm hard.nes soft.nes

# A read-only output is the user's protection: refused and kept, even for the superuser.
printf 'protected' >locked.nes
chmod 0444 locked.nes
expect 1 "$patch_tool" apply orig.nes fix.ips locked.nes
grep -q 'locked.nes: Permission denied' err.txt || fail "read-only output message: $(cat err.txt)"
[ "$(cat locked.nes)" = protected ] || fail "a read-only output was replaced"
rm -f locked.nes

# Output names up to the longest a file system takes.
long=$(printf 'n%.0s' $(seq 251)).nes
expect 0 "$patch_tool" apply orig.nes fix.ips "$long"
cmp -s "$long" edited.nes || fail "a 255-byte output name was not written"
rm "$long"

# Anything but a regular file is refused before it is read: a FIFO without a writer must not
# make the tool wait, /dev/zero must not be read to the end of memory.
mkfifo pipe.nes
expect 1 timeout 10 "$patch_tool" apply pipe.nes fix.ips out.nes
grep -q 'pipe.nes: not a regular file' err.txt || fail "FIFO as cartridge: $(cat err.txt)"
expect 1 timeout 10 "$patch_tool" make orig.nes pipe.nes out.ips
grep -q 'pipe.nes: not a regular file' err.txt || fail "FIFO as edited file: $(cat err.txt)"
expect 1 timeout 10 bash -c "ulimit -v 200000; exec \"$patch_tool\" apply orig.nes /dev/zero out.nes"
grep -q '/dev/zero: not a regular file' err.txt || fail "/dev/zero as patch: $(cat err.txt)"
expect 1 timeout 10 "$patch_tool" info /dev/zero
rm pipe.nes

# Files beyond what either format describes are refused by their size, unread.
truncate -s 1G huge.ips
truncate -s $((16 * 1024 * 1024 + 1)) big.nes
expect 1 timeout 10 bash -c "ulimit -v 200000; exec \"$patch_tool\" apply orig.nes huge.ips out.nes"
grep -q 'huge.ips: larger than 16 MiB' err.txt || fail "1 GiB patch: $(cat err.txt)"
expect 1 "$patch_tool" make orig.nes big.nes out.bps
grep -q 'big.nes: larger than 16 MiB' err.txt || fail "16 MiB + 1 edited file: $(cat err.txt)"
expect 1 "$patch_tool" apply big.nes fix.ips out.nes
grep -q 'big.nes: larger than 16 MiB' err.txt || fail "16 MiB + 1 cartridge: $(cat err.txt)"
rm huge.ips big.nes

# Results stop at the same limit: a record reaching past 16 MiB, or an empty edited file, is
# refused, and an existing output stays as it was.
printf 'PATCH\xff\xff\xff\x00\x02ab' >far.ips
printf 'EOF' >>far.ips
printf 'kept' >out.nes
: >empty.nes
expect 1 "$patch_tool" apply orig.nes far.ips out.nes
grep -q 'far.ips: the patched file would be 16777217 bytes' err.txt || fail "apply past 16 MiB: $(cat err.txt)"
expect 1 "$patch_tool" info far.ips
grep -q 'far.ips: the patched file would be 16777217 bytes' err.txt || fail "info past 16 MiB: $(cat err.txt)"
for out in out.ips out.bps; do
    expect 1 "$patch_tool" make orig.nes empty.nes "$out"
    grep -q 'empty.nes: the patched file would be 0 bytes' err.txt || fail "make of an empty file: $(cat err.txt)"
done
[ "$(cat out.nes)" = kept ] || fail "a refused apply changed the existing output"
[ ! -e out.ips ] && [ ! -e out.bps ] || fail "a refused make wrote its output"
rm far.ips out.nes empty.nes

# A shortened file cannot be described by IPS; BPS can.
head -c 1000 orig.nes >short.nes
expect 1 "$patch_tool" make orig.nes short.nes cut.ips
grep -q 'shorter' err.txt || fail "no reason given for refusing a shorter file"
expect 0 "$patch_tool" make orig.nes short.nes cut.bps >/dev/null
expect 0 "$patch_tool" apply orig.nes cut.bps out.nes
cmp -s out.nes short.nes || fail "a BPS patch did not shorten the file"
rm cut.bps out.nes

# Damaged patches of either format write nothing.
printf 'PATCH\x00\x00\x10\x00\x08abc' >truncated.ips
printf 'PATCH\x00\x00\x10\x00\x01z' >noeof.ips
printf 'PATCHEOF\x00\x00\x00' >cutzero.ips
printf 'IPS!!EOF' >notips.ips
head -c 20 fix.bps >truncated.bps
cp fix.bps flipped.bps
printf 'X' | dd of=flipped.bps bs=1 seek=12 conv=notrunc status=none
for bad in truncated.ips noeof.ips cutzero.ips notips.ips missing.ips truncated.bps flipped.bps; do
    expect 1 "$patch_tool" apply orig.nes "$bad" out.nes
    [ -s err.txt ] || fail "no message for $bad"
done
grep -q 'flipped.bps: the patch is damaged' err.txt || fail "damaged BPS message: $(cat err.txt)"
expect 1 "$patch_tool" info notips.ips
grep -q 'neither "PATCH" (IPS) nor "BPS1" (BPS)' err.txt || fail "info of a non-patch: $(cat err.txt)"
only_files cutzero.ips edited.nes fix.bps fix.ips flipped.bps noeof.ips notips.ips orig.nes short.nes \
    truncated.bps truncated.ips

# Usage errors name what was wrong; --help and --version go to standard output.
usage_case() {
    local message=$1
    shift
    expect 2 "$patch_tool" "$@"
    grep -qF -- "$message" err.txt || fail "tamlo-patch $*: expected \"$message\", got: $(cat err.txt)"
}
usage_case "no command given"
usage_case "make needs 3 file names, got 2" make orig.nes edited.nes
usage_case "apply needs 3 file names, got 4" apply orig.nes fix.ips a.nes b.nes
usage_case "info needs 1 file name, got 0" info
usage_case 'unknown command "merge"' merge a b c
usage_case 'unknown option "--fast"' make --fast orig.nes edited.nes x.ips
usage_case "--bps is an option of make only" apply --bps orig.nes fix.bps x.nes
expect 0 "$patch_tool" --help >out.txt
grep -q 'info PATCH' out.txt || fail "--help does not list info"
expect 0 "$patch_tool" --version >out.txt
[ "$(cat out.txt)" = "tamlo-patch 0.1" ] || fail "--version printed: $(cat out.txt)"
# A file name that starts with a dash, after "--".
cp fix.ips ./-dash.ips
expect 0 "$patch_tool" apply -- orig.nes -dash.ips out.nes
rm ./-dash.ips out.nes

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "patch tool: all checks passed"
