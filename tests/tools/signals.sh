# SIGINT, SIGTERM and SIGHUP while tamlo-patch replaces a file: the tool ends by the signal, no
# temporary file is left, and the output keeps its old bytes. A preloaded library makes the
# temporary file's fsync wait, so each signal arrives while that file exists.
# Argument: the build directory.
set -u
source "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
patch_tool=$build/tools/tamlo-patch
slow=$build/tests/libslow_fsync.so
[ -f "$slow" ] || { echo "FAIL: $slow is missing (built with the tests)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

head -c 262160 /dev/urandom >orig.nes
cp orig.nes edited.nes
printf '\x42' | dd of=edited.nes bs=1 seek=1000 conv=notrunc status=none
"$patch_tool" make orig.nes edited.nes fix.ips >/dev/null || { echo "FAIL: make" >&2; exit 1; }
head -c 5000 /dev/urandom >out.nes
cp out.nes out.old

temps() { ls -A | grep '^\.tamlo-'; }
for signal in INT TERM HUP; do
    # A command started in the background of a script ignores SIGINT unless told otherwise.
    env --default-signal=INT,TERM,HUP LD_PRELOAD="$slow" "$patch_tool" apply orig.nes fix.ips out.nes \
        </dev/null 2>err.txt &
    pid=$!
    for _ in $(seq 100); do
        [ -n "$(temps)" ] && break
        sleep 0.1
    done
    [ -n "$(temps)" ] || fail "SIG$signal: no temporary file appeared beside out.nes"
    kill -s "$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    want=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$want" ] || fail "SIG$signal: exit status $status, expected $want ($(cat err.txt))"
    [ -z "$(temps)" ] || fail "SIG$signal left $(temps)"
    cmp -s out.nes out.old || fail "SIG$signal: out.nes is not the old file"
    rm -f .tamlo-*
done

# Without a signal the slowed replacement still completes.
LD_PRELOAD="$slow" "$patch_tool" apply orig.nes fix.ips out.nes </dev/null 2>err.txt ||
    fail "apply under the slow fsync failed: $(cat err.txt)"
cmp -s out.nes edited.nes || fail "the slowed apply did not write the patched file"
[ -z "$(temps)" ] || fail "the slowed apply left $(temps)"

# tamlo-export --jobs 8: while the handler removes the temporary files (each removal slowed), the
# other jobs finish their pictures and would start new ones; none may be left either.
export_tool=$build/tools/tamlo-export
"$build/tools/tamlo-make-demo" demo.nes >/dev/null || fail "tamlo-make-demo could not write the demo"
picture_temps() { ls -A pictures | grep '^\.tamlo-'; }
for signal in TERM INT; do
    rm -rf pictures && mkdir pictures
    env --default-signal=INT,TERM,HUP LD_PRELOAD="$slow" TAMLO_TEST_FSYNC_MS=500 TAMLO_TEST_UNLINK_MS=300 \
        "$export_tool" demo.nes --jobs 8 --out pictures </dev/null 2>err.txt &
    pid=$!
    for _ in $(seq 100); do
        [ "$(picture_temps | wc -l)" -ge 8 ] && break
        sleep 0.05
    done
    [ -n "$(picture_temps)" ] || fail "export SIG$signal: no temporary file appeared"
    kill -s "$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    want=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$want" ] || fail "export SIG$signal: exit status $status, expected $want ($(cat err.txt))"
    [ -z "$(picture_temps)" ] || fail "export SIG$signal left $(picture_temps | tr '\n' ' ')"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "signals: all checks passed"
