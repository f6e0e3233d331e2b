#!/usr/bin/env bash
# The README's lists of Debian packages ("to build and run", "to test, in addition") are the
# packages scripts/deps installs without and with --test, no more and no fewer.
set -uo pipefail
cd "$(dirname "$0")/../.."
failures=0

# scripts/deps: the words of its `packages=( ... )` block, and of its `packages+=( ... )` line.
deps_base=$(sed -n '/^packages=(/,/^)/p' scripts/deps | sed 's/#.*//; s/packages=(//; s/)//' | tr -s ' \n' '\n' | grep . | sort)
deps_test=$(grep -o 'packages+=([^)]*)' scripts/deps | sed 's/packages+=(//; s/)//' | tr -s ' ' '\n' | grep . | sort)
# The README: the back-quoted text after each bullet's label, which may span lines.
readme_list() {
    awk -v label="$1" '
        index($0, "- " label ": `") == 1 { on = 1; sub(/^[^`]*`/, "") }
        on { text = text " " $0; if (index($0, "`")) { sub(/`.*/, "", text); print text; exit } }
    ' README.md | tr -s ' ' '\n' | grep . | sort
}
readme_base=$(readme_list "to build and run")
readme_test=$(readme_list "to test, in addition")

compare() {
    local what=$1 readme=$2 deps=$3
    if [ -z "$readme" ] || [ -z "$deps" ]; then
        echo "FAIL: no $what list found (README.md: ${readme:+found}${readme:-none}, scripts/deps: ${deps:+found}${deps:-none})"
        failures=$((failures + 1))
        return
    fi
    local only_readme only_deps
    only_readme=$(comm -23 <(echo "$readme") <(echo "$deps") | tr '\n' ' ')
    only_deps=$(comm -13 <(echo "$readme") <(echo "$deps") | tr '\n' ' ')
    [ -z "$only_readme" ] || { echo "FAIL: $what: the README lists what scripts/deps does not install: $only_readme"; failures=$((failures + 1)); }
    [ -z "$only_deps" ] || { echo "FAIL: $what: scripts/deps installs what the README does not list: $only_deps"; failures=$((failures + 1)); }
}
compare "to build and run" "$readme_base" "$deps_base"
compare "to test" "$readme_test" "$deps_test"
[ $failures -eq 0 ] && echo "PASS: the README lists the $(wc -l <<<"$deps_base") + $(wc -l <<<"$deps_test") packages of scripts/deps" || exit 1
