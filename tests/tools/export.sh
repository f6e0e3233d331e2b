# tamlo-export as a command: the files it writes, its messages, damaged levels, the pictures it
# refuses to write, argument errors. Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
export_tool="$build/tools/tamlo-export"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# The width and height stored in a PNG file's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
# The colour type in a PNG file's header: 3 palette, 2 RGB.
png_type() { od -An -tu1 -j25 -N1 "$1" | tr -d ' '; }
listing() { ls -A "$1" 2>/dev/null | tr '\n' ' '; }
lines() { wc -l <"$1" | tr -d ' '; }

"$build/tools/tamlo-make-demo" demo.nes || { echo "FAIL: cannot make the demo cartridge" >&2; exit 1; }

# The pictures are the same files whatever the number of jobs, more jobs than levels included.
for jobs in 1 2 3 64; do
    expect 0 "$export_tool" demo.nes --jobs "$jobs" --out "jobs$jobs"
    [ "$(ls "jobs$jobs" | wc -l)" -eq 49 ] || fail "--jobs $jobs wrote $(ls "jobs$jobs" | wc -l) files"
    [ "$jobs" = 1 ] || diff -r jobs1 "jobs$jobs" >/dev/null || fail "--jobs $jobs drew other pictures than --jobs 1"
done

# Chosen levels, each once, named with two digits, as palette pictures 192 pixels high.
expect 0 "$export_tool" demo.nes --level 7 --level 0 --level 7 --out some
[ "$(listing some)" = "level-00.png level-07.png " ] || fail "chosen levels wrote: $(listing some)"
for f in some/*.png; do
    size=$(png_size "$f")
    case "$size" in
        *x192) width=${size%x192}; [ $((width % 32)) -eq 0 ] && [ "$width" -gt 0 ] || fail "$f is $size" ;;
        *) fail "$f is $size, not 192 pixels high" ;;
    esac
    [ "$(png_type "$f")" = 3 ] || fail "$f is not a palette picture (colour type $(png_type "$f"))"
done
grep -q $'\r' err.txt && fail "a progress line went to a pipe: $(od -c err.txt | head -3)"
[ "$(lines err.txt)" = 1 ] && grep -q '2 levels written to some' err.txt ||
    fail "not one summary line on a pipe: $(cat err.txt)"

# The default set: the levels the editor shows, 0-49 without 16, into a directory that does not
# exist yet; a good cartridge exits 0. On a pipe: no progress, one summary line.
expect 0 "$export_tool" demo.nes --out all/levels
[ "$(ls all/levels | wc -l)" -eq 49 ] || fail "the default set wrote $(ls all/levels | wc -l) files"
[ -f all/levels/level-49.png ] && [ ! -e all/levels/level-16.png ] || fail "default set: $(listing all/levels)"
grep -q $'\r' err.txt && fail "a progress line went to a pipe"
[ "$(cat err.txt)" = "tamlo-export: demo.nes: 49 levels written to all/levels" ] ||
    fail "the default set's summary: $(cat err.txt)"
expect 0 "$export_tool" demo.nes --level 16 --out sixteen
[ "$(listing sixteen)" = "level-16.png " ] || fail "--level 16 wrote: $(listing sixteen)"

# A picture does not depend on which levels were chosen with it.
expect 0 "$export_tool" demo.nes --level 31 --level 17 --out alone
cmp -s alone/level-17.png all/levels/level-17.png && cmp -s alone/level-31.png all/levels/level-31.png ||
    fail "a level chosen on its own differs from the same level in the default set"

# On a terminal (when `script` is there to make one), the progress line counts the levels.
if command -v script >/dev/null; then
    script -qec "'$export_tool' demo.nes --level 1 --level 2 --out tty" /dev/null >tty.txt 2>&1
    # Jobs side by side finish in either order: the last step names whichever level came last.
    grep -qE $'\r''tamlo-export: level 0[12] \(2/2\)' tty.txt || fail "no progress line on a terminal: $(od -c tty.txt | head)"
    grep -q '2 levels written to tty' tty.txt || fail "no summary on a terminal: $(cat tty.txt)"
fi

# Objects are on by default; --no-objects leaves them out; both together is a usage error.
expect 0 "$export_tool" --no-objects demo.nes --out bare
differ=0
for f in all/levels/*.png; do cmp -s "$f" "bare/${f##*/}" || differ=1; done
[ "$differ" -eq 1 ] || fail "no level looks different without its objects"
expect 0 "$export_tool" demo.nes --objects --level 5 --out objects
cmp -s objects/level-05.png all/levels/level-05.png || fail "--objects differs from the default"
for order in "--objects --no-objects" "--no-objects --objects"; do
    # shellcheck disable=SC2086  # the two options on purpose
    expect 2 "$export_tool" demo.nes $order --out both
    grep -q -- '--objects and --no-objects' err.txt || fail "$order: no reason given: $(cat err.txt)"
    [ ! -e both ] || fail "$order made the output directory"
done

# --scale 3: the picture at scale 1 with each pixel made 3 x 3.
expect 0 "$export_tool" demo.nes --level 3 --scale 3 --out big
[ "$(png_size big/level-03.png)" = "$(png_size all/levels/level-03.png | awk -Fx '{ print $1 * 3 "x" $2 * 3 }')" ] ||
    fail "--scale 3 gave $(png_size big/level-03.png) from $(png_size all/levels/level-03.png)"
if command -v convert >/dev/null; then
    convert all/levels/level-03.png -sample 300% ppm:- >sampled.ppm 2>/dev/null
    convert big/level-03.png -depth 8 ppm:- >big.ppm 2>/dev/null
    [ -s big.ppm ] && [ -s sampled.ppm ] && cmp -s sampled.ppm big.ppm || fail "--scale 3 is not the 1x picture scaled"
else
    fail "ImageMagick's convert is missing (scripts/deps installs it)"
fi

# A damaged level gets a message naming file and level, no file and a failing exit code;
# the other levels are still written, and the summary counts them.
cp demo.nes broken.nes
printf '\0\0' | dd of=broken.nes bs=1 seek=$((16 + 0x4000 + 0x70 + 2 * 3)) conv=notrunc status=none
expect 1 "$export_tool" broken.nes --level 2 --level 3 --level 4 --out broken
grep -q '^tamlo-export: broken.nes: level 3: damaged' err.txt || fail "message does not name file and level: $(cat err.txt)"
grep -q 'level [24]:' err.txt && fail "a sound level was reported: $(cat err.txt)"
grep -q '2 of 3 levels written' err.txt || fail "no summary: $(cat err.txt)"
[ "$(lines err.txt)" = 2 ] || fail "expected a message and a summary: $(cat err.txt)"
[ "$(listing broken)" = "level-02.png level-04.png " ] || fail "damaged cartridge wrote: $(listing broken)"
# With jobs drawing side by side the messages still come in level order, the same lines.
cp err.txt broken-one-job.txt
expect 1 "$export_tool" broken.nes --level 2 --level 3 --level 4 --out broken --jobs 3
cmp -s err.txt broken-one-job.txt || fail "--jobs 3 reported otherwise: $(cat err.txt)"

# A file damaged in every chosen level is not a cartridge: one line, nothing written.
head -c 262160 /dev/zero >zero.nes
for levels in "" "--level 4" "--level 0 --level 16"; do
    # shellcheck disable=SC2086
    expect 1 "$export_tool" zero.nes $levels --out zero
    [ "$(lines err.txt)" = 1 ] && grep -q '^tamlo-export: zero.nes: not a Tamlo cartridge: ' err.txt ||
        fail "zero.nes ${levels:-with the default set}: $(cat err.txt)"
done
[ -z "$(listing zero)" ] || fail "zero.nes wrote: $(listing zero)"

# A picture is never written over the cartridge, whatever name leads to it: nothing is
# written, the cartridge stays as it was.
mkdir same linked hard
cp demo.nes same/level-00.png
ln -s ../demo.nes linked/level-05.png
ln demo.nes hard/level-49.png
cp demo.nes keep.nes
for run in "same/level-00.png --out same" "demo.nes --out linked" "demo.nes --out hard --level 49 --level 48" \
    "./same/../same/level-00.png --level 0 --out ./same/"; do
    # shellcheck disable=SC2086
    expect 1 "$export_tool" $run
    grep -q 'would be written over the cartridge itself' err.txt || fail "$run: no reason given: $(cat err.txt)"
done
cmp -s same/level-00.png keep.nes && cmp -s demo.nes keep.nes || fail "the cartridge was changed"
[ "$(listing same)" = "level-00.png " ] && [ "$(listing linked)" = "level-05.png " ] &&
    [ "$(listing hard)" = "level-49.png " ] || fail "a refused run wrote: $(listing same)/$(listing linked)/$(listing hard)"
[ -L linked/level-05.png ] || fail "the link was replaced"

# Argument errors: exit 2 and a line that says what was wrong.
while IFS='|' read -r args reason; do
    # shellcheck disable=SC2086
    expect 2 "$export_tool" $args
    grep -qF -- "$reason" err.txt || fail "'$args': the message does not say '$reason': $(cat err.txt)"
    grep -q 'usage: tamlo-export' err.txt || fail "'$args': no usage line"
done <<'CASES'
|no cartridge file given
demo.nes --level|--level needs a level number
demo.nes --level 50|got '50'
demo.nes --level -1|got '-1'
demo.nes --level 3x|got '3x'
demo.nes --out|--out needs a directory
demo.nes --scale|--scale needs a whole number from 1 to 8
demo.nes --scale 0|got '0'
demo.nes --scale 9|got '9'
demo.nes --jobs|--jobs needs a whole number from 1 to 64
demo.nes --jobs 0|got '0'
demo.nes --jobs 65|got '65'
demo.nes --jobs two|got 'two'
demo.nes --colour|unknown option '--colour'
demo.nes other.nes|got 'demo.nes' and 'other.nes'
CASES
"$export_tool" --help >help.txt 2>err.txt || fail "--help failed"
grep -q -- '--scale N' help.txt && [ ! -s err.txt ] || fail "--help: $(cat help.txt err.txt)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$export_tool" --version)" = "tamlo-export $version" ] || fail "--version: $("$export_tool" --version)"

# File errors.
expect 1 "$export_tool" missing.nes --out missing
grep -q 'missing.nes' err.txt || fail "no message naming missing.nes"
[ ! -e missing ] || fail "a missing cartridge made the output directory"
expect 1 "$export_tool" demo.nes --out demo.nes --level 0
expect 1 "$export_tool" all --level 0
# A FIFO named as the cartridge is refused at once instead of waiting for a writer.
mkfifo fifo.nes
expect 1 timeout 10 "$export_tool" fifo.nes --level 0 --out fifo-out
grep -q 'fifo.nes: cannot be opened: not a regular file' err.txt || fail "FIFO: $(cat err.txt)"
[ ! -e fifo-out ] || fail "a FIFO made the output directory"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "export tool: all checks passed"
