# tamlo-level as a command, with the real Tiled: every level of the demo exported, saved again by
# Tiled as TMX and as JSON, and imported from each back into the same cartridge byte for byte;
# what the maps hold, refusals that write nothing, argument errors. Argument: the build directory.
# Exits 77 (skipped) without Tiled (Debian package tiled).
set -u
build=$(cd "$1" && pwd)
if ! command -v tiled >/dev/null; then
    echo "SKIPPED: tiled is missing (Debian package tiled)"
    exit 77
fi
source "$(dirname "$0")/lib.sh"
level_tool="$build/tools/tamlo-level"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Tiled headless: no display, its settings and runtime files kept in here.
mkdir -m 700 runtime
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime HOME=$work XDG_CONFIG_HOME=$work/config

"$build/tools/tamlo-make-demo" demo.nes || { echo "FAIL: cannot make the demo cartridge" >&2; exit 1; }

# Every level, in both of our formats, with the world file that lists them.
expect 0 "$level_tool" export demo.nes --all tmx
expect 0 "$level_tool" export demo.nes --all tmj --format tmj
[ "$(ls tmx/*.tmx | wc -l)" -eq 49 ] && [ "$(ls tmj/*.tmj | wc -l)" -eq 49 ] || fail "--all wrote $(ls tmx tmj)"
[ -f tmx/level-49-squares.png ] && [ ! -e tmx/level-16.tmx ] || fail "--all: $(ls tmx | head)"
grep -q '"type": "world"' tmx/levels.world && [ "$(grep -c '"fileName"' tmx/levels.world)" -eq 49 ] ||
    fail "the world file does not list 49 maps: $(head -c 300 tmx/levels.world)"
grep -q '"fileName": "level-05.tmj"' tmj/levels.world || fail "the tmj world does not name level-05.tmj"

# Through Tiled and back: both of its outputs import as the very same cartridge.
for map in tmx/level-*.tmx; do
    n=${map#tmx/level-}
    n=$((10#${n%.tmx}))
    for format in tmx json; do
        out=tiled-$n.$format
        tiled --export-map "$format" "$map" "tmx/$out" >tiled.log 2>&1 || { fail "tiled --export-map $format $map: $(cat tiled.log)"; continue; }
        expect 0 "$level_tool" import demo.nes "$n" "tmx/$out" "back.nes"
        cmp -s back.nes demo.nes || fail "level $n through Tiled's $format does not give the cartridge back: $(cmp -l back.nes demo.nes | head -3)"
        rm -f back.nes
    done
done
# Our own JSON reads as well.
expect 0 "$level_tool" import demo.nes 5 tmj/level-05.tmj back.nes
cmp -s back.nes demo.nes || fail "level 5's own JSON does not give the cartridge back"

# A single level by the map's extension, its squares' picture beside it.
mkdir one
expect 0 "$level_tool" export demo.nes 3 one/three.tmj
[ -f one/three.tmj ] && [ -f one/three-squares.png ] || fail "export 3 one/three.tmj wrote: $(ls one)"
grep -q '"image": "three-squares.png"' one/three.tmj || fail "the map does not name its tileset picture"

# One cell changed in the map: exactly one byte of the cartridge.
awk 'done != 1 && /<data encoding="csv">/ { print; getline; sub(/^[0-9]+/, "3"); done = 1 } { print }' tmx/level-00.tmx >cell.tmx
expect 0 "$level_tool" import demo.nes 0 cell.tmx cell.nes
[ "$(cmp -l demo.nes cell.nes | wc -l)" -eq 1 ] || fail "one cell changed $(cmp -l demo.nes cell.nes | wc -l) bytes"

# Refusals: a reason naming what and where, exit 1, no file written.
refuse() {
    local why=$1 map=$2 level=$3
    shift 3
    rm -f refused.nes
    expect 1 "$level_tool" import "$@" demo.nes "$level" "$map" refused.nes
    grep -qF -- "$why" err.txt || fail "$map: no '$why' in: $(cat err.txt)"
    [ ! -e refused.nes ] || fail "$map: refused, but refused.nes was written"
}
sed 's/name="cartridge" value="/name="cartridge" value="0/' tmx/level-00.tmx >other.tmx
refuse "another cartridge" other.tmx 0
grep -q -- "--force" err.txt || fail "the refusal does not mention --force: $(cat err.txt)"
expect 0 "$level_tool" import --force demo.nes 0 other.tmx forced.nes
cmp -s forced.nes demo.nes || fail "--force did not import the map"
refuse "but level 1 is" tmx/level-00.tmx 1 --force
sed 's/<object id="2" /<object id="2" rotation="45" /' tmx/level-00.tmx >rotated.tmx
refuse "is rotated" rotated.tmx 0
head -c 900 tmx/level-00.tmx >cut.tmx
refuse "the XML is malformed" cut.tmx 0
printf '{"type": "map", "width": 1e999}' >huge.json
refuse "huge.json: the JSON is malformed" huge.json 0
head -c 20000000 /dev/zero >big.tmx
refuse "big.tmx" big.tmx 0
refuse "missing.tmx" missing.tmx 0

# The output is never an input.
cp demo.nes copy.nes
expect 1 "$level_tool" import copy.nes 0 tmx/level-00.tmx copy.nes
grep -q "also an input" err.txt || fail "output = input: $(cat err.txt)"
cmp -s copy.nes demo.nes || fail "output = input changed the cartridge"

# Argument errors: exit 2 with the usage.
expect 2 "$level_tool"
expect 2 "$level_tool" frobnicate
expect 2 "$level_tool" export demo.nes 50 x.tmx
grep -q "0 to 49" err.txt || fail "level 50: $(cat err.txt)"
expect 2 "$level_tool" export demo.nes 3 x.png
grep -q ".tmx, .tmj or .json" err.txt || fail "x.png: $(cat err.txt)"
expect 2 "$level_tool" import demo.nes 3 x.tmx
expect 2 "$level_tool" export demo.nes 3 x.tmx --force
expect 2 "$level_tool" export demo.nes 3 x.tmx --format tmj
[ ! -e x.tmx ] && [ ! -e x.png ] || fail "a usage error wrote a file"
expect 0 "$level_tool" --help
expect 0 "$level_tool" --version

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "tamlo-level: all checks passed"
