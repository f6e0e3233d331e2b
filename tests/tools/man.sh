# The manual pages as built and installed: each renders without a warning (groff -ww, and man -l
# where man-db is there), carries the project's version, is installed compressed without name or
# time, and mentions every option the tool's --help names.
# Argument: the build directory. Exits 77 (skipped) without groff.
set -u
build=$(cd "$1" && pwd)
if ! command -v groff >/dev/null; then
    echo "SKIPPED: groff is missing (Debian package groff-base)"
    exit 77
fi
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install_into "$work"

for program in tamloedit tamlo-export tamlo-patch tamlo-level tamlo-diff; do
    gz=$work/prefix/share/man/man1/$program.1.gz
    if [ ! -f "$gz" ]; then
        fail "no manual page $gz"
        continue
    fi
    page=$work/$program.1
    gzip -dc "$gz" >"$page" || { fail "$gz is not gzip data"; continue; }
    # gzip -n: no file name (flag bit 3) and a zero time, so rebuilds give the same bytes.
    header=$(od -An -tu1 -j3 -N5 "$gz" | tr -s ' ')
    [ "$header" = " 0 0 0 0 0" ] || fail "$gz keeps a name or a time (header bytes 3-7:$header)"

    warnings=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $program.1:
$warnings"
    if command -v man >/dev/null; then
        MANWIDTH=80 man --warnings -l "$page" >"$work/$program.txt" 2>"$work/man-err.txt" ||
            fail "man -l $program.1 failed"
        [ ! -s "$work/man-err.txt" ] || fail "man -l warns about $program.1: $(cat "$work/man-err.txt")"
        grep -q "^NAME" "$work/$program.txt" || fail "man -l $program.1 shows no NAME section"
    fi
    grep -q '@' "$page" && fail "$program.1 keeps a @variable@: $(grep '@' "$page")"
    grep -Eq '^\.TH .*"TamloEdit [0-9]+\.[0-9]+' "$page" || fail "$program.1 names no version: $(grep '^\.TH' "$page")"

    # Every option of the tool's usage is described (the editor's --help would need a display
    # in older builds, so only the tools are asked).
    [ "$program" = tamloedit ] && continue
    help=$("$build/tools/$program" --help 2>&1)
    plain=$(sed 's/\\-/-/g' "$page")
    for option in $(grep -Eo -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        grep -qF -- "$option" <<<"$plain" || fail "$program.1 does not describe $option of its --help"
    done
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "manual pages: all checks passed"
