# tamlo-patch as a command: files, exit codes, refusals. Argument: the build directory.
set -u
patch_tool="$(cd "$1" && pwd)/tools/tamlo-patch"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# expect CODE COMMAND...: runs the command, checks its exit code, keeps its stderr in err.txt.
expect() {
    local want=$1
    shift
    "$@" 2>err.txt
    local got=$?
    [ "$got" -eq "$want" ] || fail "$* exited $got, expected $want ($(cat err.txt))"
}
# Nothing but the named files may be in the directory (no output, no temporary file left over).
only_files() {
    local have
    have=$(ls -A | grep -v '^err.txt$' | sort | tr '\n' ' ')
    [ "$have" = "$* " ] || fail "directory holds: $have; expected: $*"
}

head -c 262160 /dev/urandom >orig.nes
cp orig.nes edited.nes
printf '\x99\x98' | dd of=edited.nes bs=1 seek=40000 conv=notrunc status=none
printf 'extra' >>edited.nes

expect 0 "$patch_tool" make orig.nes edited.nes fix.ips
expect 0 "$patch_tool" apply orig.nes fix.ips out.nes
cmp -s out.nes edited.nes || fail "apply did not give back the edited file"
[ "$(head -c 5 fix.ips)" = PATCH ] || fail "patch does not begin with PATCH"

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

# A shortened file cannot be described.
head -c 1000 orig.nes >short.nes
expect 1 "$patch_tool" make orig.nes short.nes cut.ips
grep -q 'shorter' err.txt || fail "no reason given for refusing a shorter file"

# Damaged patches write nothing.
printf 'PATCH\x00\x00\x10\x00\x08abc' >truncated.ips
printf 'PATCH\x00\x00\x10\x00\x01z' >noeof.ips
printf 'IPS!!EOF' >notips.ips
for bad in truncated.ips noeof.ips notips.ips missing.ips; do
    expect 1 "$patch_tool" apply orig.nes "$bad" out.nes
    [ -s err.txt ] || fail "no message for $bad"
done
only_files edited.nes fix.ips noeof.ips notips.ips orig.nes short.nes truncated.ips

# Usage errors.
expect 2 "$patch_tool"
expect 2 "$patch_tool" make orig.nes edited.nes
expect 2 "$patch_tool" merge a b c
expect 0 "$patch_tool" --help

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "patch tool: all checks passed"
