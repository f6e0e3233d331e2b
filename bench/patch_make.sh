#!/usr/bin/env bash
# tamlo-patch make of two 16 MiB files against `cmp -l` of the same files, the floor: it compares
# every byte to the end and lists the differences (plain `cmp`, or `cmp -l` printing to /dev/null,
# stops at the first one). Floor and
# cases take turns in each repetition; times are wall time, so the make's wait for its output to
# reach the disk (flushed, renamed, folder flushed) is in them. Prints one row per case for
# scripts/bench's table. Usage: bench/patch_make.sh BUILD_DIR
set -euo pipefail
patch_tool="$(cd "$1" && pwd)/tools/tamlo-patch"
reps=${BENCH_REPETITIONS:-15}
# In the build tree, so inputs and output are on the file system the project is built on.
work=$(mktemp -d "$(cd "$1" && pwd)/patch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((16 * 1024 * 1024)) /dev/urandom >original.bin
cp original.bin edited.bin
# A few edits spread over the file, the last at its very end.
for offset in 4096 5000000 11000000 $((16 * 1024 * 1024 - 2)); do
    printf '\x01\x02' | dd of=edited.bin bs=1 seek=$offset conv=notrunc status=none
done
# The part of make that does not grow with the files: starting, and the flushed, renamed output.
head -c 1024 original.bin >small-original.bin
head -c 1024 edited.bin >small-edited.bin
printf '\x07' | dd of=small-edited.bin bs=1 seek=1000 conv=notrunc status=none

# micros COMMAND...: the wall time of one run in microseconds (no process started to read the clock).
# The output goes to a file: cmp sees /dev/null and then stops at the first difference.
micros() {
    local start=${EPOCHREALTIME/./}
    "$@" >printed.txt 2>&1 || true
    echo $((${EPOCHREALTIME/./} - start))
}
median_ms() { sort -n | awk '{ t[NR] = $1 } END { printf "%.4f", t[int((NR + 1) / 2)] / 1000 }'; }

: >floor.t; : >ips.t; : >bps.t; : >small-floor.t; : >small.t
for ((i = 0; i < reps; i++)); do
    micros cmp -l original.bin edited.bin >>floor.t
    micros "$patch_tool" make original.bin edited.bin out.ips >>ips.t
    micros cmp -l original.bin edited.bin >>floor.t
    micros "$patch_tool" make original.bin edited.bin out.bps >>bps.t
    micros cmp -l small-original.bin small-edited.bin >>small-floor.t
    micros "$patch_tool" make small-original.bin small-edited.bin small.ips >>small.t
done
floor=$(median_ms <floor.t)
# One row per case in the bench table's form: case;median;floor;floor median;goal (0: none).
echo "tamlo-patch make, two 16 MiB files, IPS (wall);$(median_ms <ips.t);cmp -l of the same files;$floor;2"
echo "tamlo-patch make, two 16 MiB files, BPS (wall);$(median_ms <bps.t);cmp -l of the same files;$floor;2"
echo "tamlo-patch make, two 1 KiB files: start-up and safe write (wall);$(median_ms <small.t);cmp -l of the same files;$(median_ms <small-floor.t);0"
