#!/usr/bin/env bash
# tamlo-patch make of two 16 MiB files against cmp of the same files, the floor: cmp reads both
# to their last bytes, where the files differ. Prints one row per case for scripts/bench's table
# (goal: make at most 2 x cmp). The make of two 1 KiB files shows the cost every make pays
# whatever the size. Usage: bench/patch_make.sh BUILD_DIR
set -euo pipefail
patch_tool="$(cd "$1" && pwd)/tools/tamlo-patch"
reps=${BENCH_REPETITIONS:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((16 * 1024 * 1024)) /dev/urandom >original.bin
cp original.bin edited.bin
# A few edits spread over the file, the last at its very end so cmp reads everything.
for offset in 4096 5000000 11000000 $((16 * 1024 * 1024 - 2)); do
    printf '\x01\x02' | dd of=edited.bin bs=1 seek=$offset conv=notrunc status=none
done

# median_ms COMMAND...: the median wall time of reps runs, in milliseconds.
median_ms() {
    local times=() start end
    for ((i = 0; i < reps; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.4f", t[int((NR + 1) / 2)] / 1000 }'
}

# The part of make that does not grow with the files: starting, and the flushed, renamed output.
head -c 1024 original.bin >small-original.bin
head -c 1024 edited.bin >small-edited.bin
printf '\x07' | dd of=small-edited.bin bs=1 seek=1000 conv=notrunc status=none

floor=$(median_ms cmp original.bin edited.bin)
ips=$(median_ms "$patch_tool" make original.bin edited.bin out.ips)
bps=$(median_ms "$patch_tool" make original.bin edited.bin out.bps)
fixed=$(median_ms "$patch_tool" make small-original.bin small-edited.bin small.ips)
# One row per case in the bench table's form: case;median;floor;floor median;goal.
echo "tamlo-patch make, two 16 MiB files, IPS;$ips;cmp of the same files;$floor;2"
echo "tamlo-patch make, two 16 MiB files, BPS;$bps;cmp of the same files;$floor;2"
echo "tamlo-patch make, two 1 KiB files (what every make pays);$fixed;cmp of the 16 MiB files;$floor;2"
