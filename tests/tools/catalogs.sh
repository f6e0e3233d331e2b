#!/usr/bin/env bash
# The window's catalogs: every text the window's code marks for translation (Tr in app/,
# Localized in editor/, and the tool and help tables' names, menu items, keys and tips) has an entry in the Polish
# and in the English catalog, and both catalogs are well formed.
set -uo pipefail
cd "$(dirname "$0")/../.."
for tool in xgettext msgcmp msgfmt; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is missing (Debian: gettext)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# The tool table's and the help table's texts are passed on by name: their quoted strings are all
# the window's.
xgettext --from-code=UTF-8 -a -o "$work/table.pot" editor/ToolRegistry.cpp editor/HelpTable.cpp
xgettext --from-code=UTF-8 -k -kTr -kLocalized -o "$work/marked.pot" app/*.cpp editor/*.cpp
msgcat -o "$work/all.pot" "$work/marked.pot" "$work/table.pot"
[ "$(grep -c '^msgid' "$work/all.pot")" -gt 60 ] || { echo "FAIL: too few texts found; xgettext went wrong"; failures=$((failures + 1)); }
for language in pl en; do
    if ! msgfmt --check -o /dev/null "po/$language.po"; then
        echo "FAIL: po/$language.po is not a good catalog"
        failures=$((failures + 1))
    fi
    # Texts passed on through a name (a constant, a parameter) are in the catalogs but not marked.
    msgcmp --use-untranslated "po/$language.po" "$work/all.pot" 2>&1 | grep -v 'this message is not used$'
    if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        echo "FAIL: po/$language.po lacks the texts above"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "PASS" || exit 1
