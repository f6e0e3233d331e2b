# The installed desktop entry and icons: the entry passes desktop-file-validate, names the icon
# that is installed at every size, opens .nes files, and speaks Polish too.
# Argument: the build directory. Exits 77 (skipped) without desktop-file-validate.
set -u
build=$(cd "$1" && pwd)
if ! command -v desktop-file-validate >/dev/null; then
    echo "SKIPPED: desktop-file-validate is missing (Debian package desktop-file-utils)"
    exit 77
fi
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install_into "$work"
share=$work/prefix/share
entry=$share/applications/tamloedit.desktop
[ -f "$entry" ] || { echo "FAIL: no desktop entry under share/applications" >&2; exit 1; }

# desktop-file-validate prints errors, warnings and hints alike; any line is a finding.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$report" ] || fail "desktop-file-validate reports:
$report"

value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "tamloedit %f" ] || fail "Exec is \"$(value Exec)\""
[ "$(value MimeType)" = "application/x-nes-rom;" ] || fail "MimeType is \"$(value MimeType)\""
[ -n "$(value 'Comment\[pl\]')" ] || fail "no Polish Comment[pl]"
# One main category of the desktop menu, so the editor is listed in one place.
main=0
for c in $(value Categories | tr ';' ' '); do
    case "$c" in
        AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility) main=$((main + 1)) ;;
    esac
done
[ "$main" -eq 1 ] || fail "Categories \"$(value Categories)\" has $main main categories"

icon=$(value Icon)
[ "$icon" = tamloedit ] || fail "Icon is \"$icon\""
# Each PNG lies in the folder of its own size, where icon themes look it up.
for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "no icon $png"
        continue
    fi
    [ "$(od -An -c -j1 -N3 "$png" | tr -d ' ')" = PNG ] || fail "$png is not a PNG"
    have=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [ "$have" = "${size}x${size}" ] || fail "$png is $have"
    cmp -s "$png" "$build/icons/$icon-$size.png" || fail "the build folder's icons/$icon-$size.png differs from $png"
done
svg=$share/icons/hicolor/scalable/apps/$icon.svg
grep -q '<svg' "$svg" 2>/dev/null || fail "no scalable icon $svg"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "desktop entry and icons: all checks passed"
