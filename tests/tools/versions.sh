#!/usr/bin/env bash
# One version everywhere: CMake's project VERSION is what every program's --version prints, what
# the manual pages, the Debian package (CPack's version and the changelog) and the Windows zip's
# name (scripts/windows reads it from the same cache) carry. Argument: the build directory.
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ "$version" =~ ^[0-9]+(\.[0-9]+)+$ ]] || { echo "FAIL: no project version in $build/CMakeCache.txt: \"$version\"" >&2; exit 1; }

# Each program prints its name and the version, and needs no display for it.
for program in tamloedit tools/tamlo-export tools/tamlo-patch tools/tamlo-level tools/tamlo-diff; do
    [ -x "$build/$program" ] || { fail "$build/$program is not built"; continue; }
    expect 0 env -u DISPLAY -u WAYLAND_DISPLAY "$build/$program" --version
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$build/$program" --version 2>&1 </dev/null)
    [ "$out" = "$(basename "$program") $version" ] || fail "$program --version printed \"$out\", not \"$(basename "$program") $version\""
done

# The package: CPack's version and the Debian changelog's first entry.
cpack_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ "$cpack_version" = "$version" ] || fail "the package's version is \"$cpack_version\", not $version"
changelog=$(head -1 "$build/debian/changelog.Debian")
[[ "$changelog" == "tamloedit ($version-$release) "* ]] || fail "the changelog starts with \"$changelog\", not version $version-$release"
# A package already made (scripts/package) carries it too.
for deb in "$build"/deb/*.deb; do
    [ -f "$deb" ] && command -v dpkg-deb >/dev/null || continue
    [ "$(dpkg-deb -f "$deb" Version)" = "$version-$release" ] || fail "$deb has version $(dpkg-deb -f "$deb" Version)"
done

# The manual pages name it in their header.
for page in "$build"/man/*.1; do
    grep -q "^\.TH .*\"TamloEdit $version\"" "$page" || fail "$page names another version: $(grep '^\.TH' "$page")"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "PASS: version $version everywhere"
