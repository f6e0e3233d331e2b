# The demo cartridge's program in a real NES emulator: it shows the level the game starts at as
# tamlo-export --no-objects draws it, for the demo (level 0) and for tamlo-patch start copies of
# several levels, and it scrolls across the map. Argument: the build directory.
set -u
source "$(dirname "$0")/../tools/lib.sh"
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
fceux=$(command -v fceux || echo /usr/games/fceux)
[ -x "$fceux" ] || { echo "fceux is missing (scripts/deps --test installs it)"; exit 77; }
match="$build/tests/nes_screen_match"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# fceux keeps its settings under $HOME/.fceux: a fresh one for every run.
export HOME="$work/home"
mkdir -p "$HOME"

"$build/tools/tamlo-make-demo" demo.nes || { echo "FAIL: tamlo-make-demo" >&2; exit 1; }
"$build/tools/tamlo-export" demo.nes --no-objects --out pictures >/dev/null || { echo "FAIL: tamlo-export" >&2; exit 1; }

# play CARTRIDGE PREFIX [RIGHT LEFT]: fceux runs shots.lua on the cartridge. os.exit ends fceux
# with a status of its own, so the screenshots are what is judged.
play() {
    TAMLO_SHOTS="$work/$2" TAMLO_RIGHT="${3:-0}" TAMLO_LEFT="${4:-0}" \
        timeout 60 "$fceux" --loadlua "$here/shots.lua" "$1" >"$work/$2.log" 2>&1
    [ -s "$2-start.png" ] || fail "$2: fceux wrote no screenshot ($(tail -3 "$work/$2.log"))"
}
width_of() { identify -format '%w' "$1"; }

# The widest level, and the busiest: the most PNG bytes per map column.
widest=$(for f in pictures/level-*.png; do echo "$(width_of "$f") $f"; done | sort -n | tail -1 | sed 's/.*level-0*\([0-9]\+\)\.png/\1/')
busiest=$(for f in pictures/level-*.png; do echo "$(($(stat -c %s "$f") * 1000 / $(width_of "$f"))) $f"; done |
    sort -n | tail -1 | sed 's/.*level-0*\([0-9]\+\)\.png/\1/')
[ -n "$widest" ] && [ -n "$busiest" ] || { echo "FAIL: no level pictures" >&2; exit 1; }

# The demo itself: level 0, its first screen after two seconds.
play demo.nes level0
"$match" level0-start.png pictures/level-00.png 0 2>err.txt || fail "demo, level 0: $(cat err.txt)"

# Start copies: each shows its level's first screen. 1 and 49 are level 0's neighbour and the last.
for n in 1 49 "$busiest"; do
    "$build/tools/tamlo-patch" start "$n" demo.nes "start$n.nes" || { fail "tamlo-patch start $n"; continue; }
    play "start$n.nes" "start$n"
    "$match" "start$n-start.png" "$(printf 'pictures/level-%02d.png' "$n")" 0 2>err.txt ||
        fail "start copy of level $n: $(cat err.txt)"
done

# The widest level: Right held long enough to reach the map's right end, then Left for 100 frames.
picture=$(printf 'pictures/level-%02d.png' "$widest")
end=$(($(width_of "$picture") - 256))
"$build/tools/tamlo-patch" start "$widest" demo.nes wide.nes || fail "tamlo-patch start $widest"
play wide.nes wide $((end / 4 + 30)) 100
"$match" wide-start.png "$picture" 0 2>err.txt || fail "widest level $widest, first screen: $(cat err.txt)"
"$match" wide-right.png "$picture" right 2>err.txt || fail "widest level $widest, scrolled to the end: $(cat err.txt)"
# Left moves 4 pixels a frame; the frame Lua's press reaches the program may differ by one.
at=$("$match" wide-left.png "$picture" any 2>err.txt) || fail "widest level $widest, scrolled back: $(cat err.txt)"
[ -n "$at" ] && [ "$at" -ge $((end - 408)) ] && [ "$at" -le $((end - 392)) ] ||
    fail "widest level $widest: 100 frames of Left from $end show column $at"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "demo in fceux: level 0, start copies of 1, 49, $busiest and $widest, scrolled to $end and back to $at"
