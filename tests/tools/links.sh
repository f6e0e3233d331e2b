# A symbolic link found at a name the tools make themselves (tamlo-export's level-NN.png, the patch
# tamlo-patch make writes) is replaced, never written through: a link planted in a shared folder
# cannot make them replace the file it points to. A cartridge the user names through a link is
# still written into its target. Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
export_tool=$build/tools/tamlo-export
patch_tool=$build/tools/tamlo-patch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

"$build/tools/tamlo-make-demo" demo.nes >/dev/null || { echo "FAIL: cannot make the demo cartridge" >&2; exit 1; }
cp demo.nes edited.nes
printf '\x42' | dd of=edited.nes bs=1 seek=1000 conv=notrunc status=none
mkdir -p shared private
printf 'precious\n' >private/victim.txt
cp private/victim.txt victim.old
untouched() { cmp -s private/victim.txt victim.old || fail "$1 wrote through the link into private/victim.txt"; }
is_plain() { [ -f "$1" ] && [ ! -L "$1" ] || fail "$1 is not a plain file after $2"; }

cmp -s edited.nes demo.nes && { echo "FAIL: the edit changed nothing" >&2; exit 1; }
cp edited.nes edited.old
# Links to another file, to an input and to nothing.
for target in "$work/private/victim.txt" "$work/edited.nes" "$work/private/none/missing"; do
    rm -f shared/level-03.png shared/fix.ips
    ln -s "$target" shared/level-03.png
    expect 0 "$export_tool" demo.nes --level 3 --out shared
    is_plain shared/level-03.png "tamlo-export (link to $target)"
    [ "$(od -An -c -N4 shared/level-03.png | tr -d ' ')" = '211PNG' ] || fail "level-03.png is no PNG (link to $target)"
    untouched "tamlo-export (link to $target)"

    ln -s "$target" shared/fix.ips
    if [ "$target" = "$work/edited.nes" ]; then
        # A link to an input is refused before anything is read or written.
        expect 1 "$patch_tool" make demo.nes edited.nes shared/fix.ips
        grep -q 'is also an input' err.txt || fail "make over a link to its input: $(cat err.txt)"
        [ -L shared/fix.ips ] || fail "the refused make replaced the link"
    else
        expect 0 "$patch_tool" make demo.nes edited.nes shared/fix.ips >/dev/null
        is_plain shared/fix.ips "tamlo-patch make (link to $target)"
        [ "$(head -c 5 shared/fix.ips)" = PATCH ] || fail "fix.ips is no IPS patch (link to $target)"
    fi
    untouched "tamlo-patch make (link to $target)"
    [ ! -e private/none ] || fail "a folder was made where a link led"
    cmp -s edited.nes edited.old || fail "edited.nes changed (link to $target)"
done

# The cartridge tamlo-patch apply writes is the user's: through a link, its target gets the bytes.
cp demo.nes target.nes
ln -s target.nes linked.nes
rm -f shared/fix.ips
expect 0 "$patch_tool" make demo.nes edited.nes shared/fix.ips >/dev/null
expect 0 "$patch_tool" apply demo.nes shared/fix.ips linked.nes
[ -L linked.nes ] || fail "apply replaced the link the user named"
cmp -s target.nes edited.nes || fail "apply did not write the patched cartridge into the link's target"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "links: all checks passed"
