#!/usr/bin/env bash
# Includes point downward only: app and tools -> editor -> level and objects -> widgets and rom.
# Objects and the tile tables draw through the canvas the view gives them, so nothing they
# include, directly or through the project's headers they include, is from widgets/ or SDL.
set -uo pipefail
cd "$(dirname "$0")/../.."
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The folders each folder's files may include from.
declare -A allowed=(
    [rom]="rom"
    [widgets]="widgets rom"
    [level]="level objects widgets rom"
    [objects]="objects level widgets rom"
    [editor]="editor level objects widgets rom"
    [app]="app editor level objects widgets rom"
    [tools]="tools editor level objects widgets rom"
)

# The project's files a file includes ("folder/name.h"), one a line.
project_includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\/[^"]*\)".*/\1/p' "$1"; }

edges=0
for folder in "${!allowed[@]}"; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -f "$file" ] || continue
        while read -r included; do
            edges=$((edges + 1))
            case " ${allowed[$folder]} " in
            *" ${included%%/*} "*) ;;
            *) fail "$file includes $included: $folder/ may include from ${allowed[$folder]// /, } only" ;;
            esac
        done < <(project_includes "$file")
    done
done
# A pattern that stopped matching would pass everything.
[ "$edges" -gt 100 ] || fail "only $edges includes found; the pattern went wrong"

# Everything objects/ and the tile tables reach through the project's headers.
declare -A via=()
queue=(objects/*.h objects/*.cpp level/PatternTables.h level/PatternTables.cpp)
for file in "${queue[@]}"; do via[$file]=""; done
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    chain="$file${via[$file]:+ (from ${via[$file]})}"
    case "$file" in widgets/*) fail "$chain is from widgets/"; continue ;; esac
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<SDL' "$file"; then fail "$chain includes SDL"; fi
    while read -r included; do
        [ -f "$included" ] || continue
        [ -n "${via[$included]+set}" ] && continue
        via[$included]=$chain
        queue+=("$included")
    done < <(project_includes "$file")
done

[ $failures -eq 0 ] && echo "PASS" || exit 1
