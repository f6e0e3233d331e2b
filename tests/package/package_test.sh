#!/usr/bin/env bash
# The Debian package: scripts/package builds it; its control fields, its files and the font link
# are checked, lintian finds no error; then it is installed into this machine with apt-get, its
# programs are run from /usr/bin, and it is removed again, leaving nothing under /usr/share/tamloedit.
# Installing needs root (CI runs as root on a throw-away machine); elsewhere that part is skipped.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
if ! command -v dpkg-deb >/dev/null; then
    echo "SKIPPED: dpkg-deb is missing (not a Debian system)"
    exit 0
fi
work=$(mktemp -d)
installed_here=""
cleanup() {
    if [ -n "$installed_here" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tamloedit >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "-- $*"; }

step "build the package"
scripts/package >"$work/package.log" 2>&1 || { cat "$work/package.log"; echo "FAIL: scripts/package failed"; exit 1; }
deb=$(tail -n 1 "$work/package.log")
[ -f "$deb" ] || { cat "$work/package.log"; echo "FAIL: scripts/package did not end with the .deb's path"; exit 1; }
echo "$deb"

step "control fields"
field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^project(TamloEdit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(field Package)" = tamloedit ] || fail "Package is \"$(field Package)\""
[ "$(field Version)" = "$version-1" ] || fail "Version is \"$(field Version)\", not the project's $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is \"$(field Architecture)\""
case "$(field Section)" in games | editors) ;; *) fail "Section is \"$(field Section)\"" ;; esac
depends=$(field Depends)
for dep in fonts-dejavu-core libwxgtk3.2 libsdl-ttf2.0 libpng16; do
    grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
for f in Maintainer Homepage Description; do
    [ -n "$(field $f)" ] || fail "no $f line"
done
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

step "contents"
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | tee "$work/contents.txt"
grep -v '^\./usr/' "$work/contents.txt" | grep -vx '\./' | grep -q . && fail "files outside /usr"
grep -q '^\./usr/local' "$work/contents.txt" && fail "files under /usr/local"
dpkg-deb -x "$deb" "$work/root"
r=$work/root/usr
want=(bin/tamloedit bin/tamlo-export bin/tamlo-patch bin/tamlo-level bin/tamlo-diff share/applications/tamloedit.desktop
    share/icons/hicolor/scalable/apps/tamloedit.svg
    share/doc/tamloedit/copyright share/doc/tamloedit/changelog.Debian.gz
    share/locale/pl/LC_MESSAGES/tamloedit.mo share/locale/en/LC_MESSAGES/tamloedit.mo)
for size in 16 32 48 64 128 256; do want+=("share/icons/hicolor/${size}x${size}/apps/tamloedit.png"); done
for page in tamloedit tamlo-export tamlo-patch tamlo-level tamlo-diff; do want+=("share/man/man1/$page.1.gz"); done
for f in "${want[@]}"; do
    [ -f "$r/$f" ] || fail "no /usr/$f in the package"
done
for f in bin/tamloedit bin/tamlo-export bin/tamlo-patch bin/tamlo-level bin/tamlo-diff; do
    [ -x "$r/$f" ] || fail "/usr/$f is not executable"
done
for gz in "$r"/share/man/man1/*.gz "$r"/share/doc/tamloedit/changelog.Debian.gz; do
    gzip -t "$gz" 2>/dev/null || fail "$gz is not gzip data"
done
first=$(gzip -dc "$r/share/doc/tamloedit/changelog.Debian.gz" | head -n 1)
[[ "$first" == "tamloedit ($(field Version)) "* ]] || fail "the changelog starts with \"$first\""
font=$r/share/tamloedit/Balcony\ Angels.ttf
if [ ! -L "$font" ]; then
    fail "the font is not a link to the system's DejaVu Sans"
else
    target=$(readlink "$font")
    [[ "$target" != /* ]] || fail "the font link is absolute: $target"
    # Where it points once installed: from /usr/share/tamloedit on this machine.
    resolved=$(cd /usr/share && realpath -m "tamloedit/$target")
    [ "$resolved" = /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || fail "the font link leads to $resolved"
    [ -f "$resolved" ] || fail "the font link leads to $resolved, which fonts-dejavu-core does not provide here"
fi

if command -v lintian >/dev/null; then
    step "lintian"
    lintian "$deb" >"$work/lintian.txt" 2>&1
    cat "$work/lintian.txt"
    grep -q '^E:' "$work/lintian.txt" && fail "lintian reports errors"
else
    echo "lintian is missing: not run"
fi

step "install with apt-get"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing into the machine needs root"
elif dpkg-query -W -f='${Status}' tamloedit 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIPPED: a tamloedit package is already installed here; it is left alone"
else
    installed_here=yes
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
        cat "$work/apt.log"
        fail "apt-get install failed"
    else
        for f in "${want[@]}"; do
            [ -f "/usr/$f" ] || fail "/usr/$f missing after the install"
        done
        [ -f "/usr/share/tamloedit/Balcony Angels.ttf" ] || fail "the installed font link does not resolve"

        # --version needs no display; an editor that does not know the option yet is noted.
        if grep -qa -- '--version' /usr/bin/tamloedit; then
            out=$(env -u DISPLAY timeout 20 /usr/bin/tamloedit --version 2>&1)
            status=$?
            [ "$status" -eq 0 ] || fail "tamloedit --version exited $status: $out"
            grep -qF "$version" <<<"$out" || fail "tamloedit --version does not name $version: $out"
        else
            echo "NOTE: /usr/bin/tamloedit does not know --version yet: not run"
        fi
        out=$(timeout 20 /usr/bin/tamlo-export --help 2>&1)
        status=$?
        [ "$status" -eq 0 ] || fail "tamlo-export --help exited $status: $out"
        grep -q 'tamlo-export' <<<"$out" || fail "tamlo-export --help prints no usage: $out"
        out=$(timeout 20 /usr/bin/tamlo-patch --help 2>&1)
        status=$?
        [ "$status" -eq 0 ] || fail "tamlo-patch --help exited $status: $out"
        for tool in tamlo-level tamlo-diff; do
            out=$(timeout 20 /usr/bin/$tool --help 2>&1)
            status=$?
            [ "$status" -eq 0 ] || fail "$tool --help exited $status: $out"
        done
    fi

    step "remove with apt-get"
    apt-get remove -y -qq tamloedit >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove failed"; }
    installed_here=""
    [ ! -e /usr/share/tamloedit ] || fail "/usr/share/tamloedit is left after the removal: $(ls -A /usr/share/tamloedit)"
    for f in "${want[@]}"; do
        [ ! -e "/usr/$f" ] || fail "/usr/$f is left after the removal"
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "package test: $failures failure(s)"
    exit 1
fi
echo "package test: all checks passed"
