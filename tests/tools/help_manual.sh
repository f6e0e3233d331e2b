#!/usr/bin/env bash
# The editor's manual page and its help table (the menus and Help are made from it) name the same
# menu items with the same keys, and the same keys and mouse actions, as the English catalog says
# them. Argument: the build directory.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
"$build/tests/help_manual" "$source/man/tamloedit.1" "$source/po/en.po" || { echo "FAIL: see above" >&2; exit 1; }
echo "PASS"
