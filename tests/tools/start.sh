# tamlo-patch start: the start-at-a-level copy of the demo cartridge, its refusals and the output
# rules. Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
build="$(cd "$1" && pwd)"
patch_tool="$build/tools/tamlo-patch"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

"$build/tools/tamlo-make-demo" demo.nes || { echo "FAIL: tamlo-make-demo" >&2; exit 1; }
cp demo.nes kept.nes
# Bank 1 starts at file offset 16 + 0x4000; the pointer table at 0x8070, the object table at 0x86E0.
pointer() { od -An -tx1 -j $((16 + 0x4000 + 0x70 + 2 * $2)) -N2 "$1" | tr -d ' '; }

# Level 5: the pointers swapped, and only the pointer table and the object table's keys differ.
expect 0 "$patch_tool" start 5 demo.nes start5.nes
[ "$(pointer start5.nes 0)" = "$(pointer demo.nes 5)" ] && [ "$(pointer start5.nes 5)" = "$(pointer demo.nes 0)" ] ||
    fail "level pointers not swapped: $(pointer start5.nes 0) $(pointer start5.nes 5)"
[ "$(stat -c %s start5.nes)" = "$(stat -c %s demo.nes)" ] || fail "the copy's size differs"
cmp -l demo.nes start5.nes | while read -r offset _ _; do
    at=$((offset - 1 - 16 - 0x4000 + 0x8000))
    if [ $at -ge $((0x8070)) ] && [ $at -lt $((0x8070 + 100)) ]; then continue; fi
    if [ $at -ge $((0x86E0)) ] && [ $at -lt $((0x8ACE)) ] && [ $(((at - 0x86E0) % 3)) -eq 0 ]; then continue; fi
    echo "byte $offset"
done >diff.txt
[ ! -s diff.txt ] || fail "bytes outside the two tables changed: $(head -3 diff.txt)"
# Made again from the copy, the original comes back.
expect 0 "$patch_tool" start 5 start5.nes back.nes
cmp -s back.nes demo.nes || fail "the copy of the copy is not the original"

# Level 0 is the plain copy.
expect 0 "$patch_tool" start 0 demo.nes start0.nes
cmp -s start0.nes demo.nes || fail "level 0 did not give a plain copy"

# Refusals: with the reason, exit 1, nothing written.
for level in 16 50 99; do
    expect 1 "$patch_tool" start "$level" demo.nes refused.nes
    [ ! -e refused.nes ] || fail "level $level wrote a file"
done
expect 1 "$patch_tool" start 16 demo.nes refused.nes
grep -q 'level 16 is not a playable level' err.txt || fail "level 16 message: $(cat err.txt)"
expect 1 "$patch_tool" start 50 demo.nes refused.nes
grep -q 'level 50 does not exist: the levels are 0-49' err.txt || fail "level 50 message: $(cat err.txt)"
head -c 1000 demo.nes >short.nes
expect 1 "$patch_tool" start 3 short.nes refused.nes
grep -q 'too short' err.txt || fail "short file message: $(cat err.txt)"
expect 1 "$patch_tool" start 3 missing.nes refused.nes
[ ! -e refused.nes ] || fail "a refused start wrote a file"

# Wrong arguments are usage errors.
for args in "start" "start 3 demo.nes" "start x demo.nes o.nes" "start -1 demo.nes o.nes" "start 3x demo.nes o.nes"; do
    # shellcheck disable=SC2086
    expect 2 "$patch_tool" $args
    grep -q '^usage: tamlo-patch' err.txt || fail "$args: no usage line: $(cat err.txt)"
done

# The output is never the input, by name or by link; a read-only output stays.
ln -s demo.nes soft.nes
for out in demo.nes ./demo.nes soft.nes; do
    expect 1 "$patch_tool" start 5 demo.nes "$out"
    grep -q 'input' err.txt || fail "no reason given for refusing $out"
done
printf 'protected' >locked.nes
chmod 0444 locked.nes
expect 1 "$patch_tool" start 5 demo.nes locked.nes
[ "$(cat locked.nes)" = protected ] || fail "a read-only output was changed"
cmp -s demo.nes kept.nes || fail "the input was changed"

exit $((failures > 0))
