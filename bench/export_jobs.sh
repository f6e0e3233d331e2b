#!/usr/bin/env bash
# tamlo-export of every level it draws by default from the demo cartridge, with --jobs 2 against
# --jobs 1, the floor: the same pictures, drawn by two painters on two threads or by one. A second
# row shows what the machine gives two independent processes: two --jobs 1 exports started
# together against one alone. All take turns in each repetition; times are wall time of whole
# processes. Prints the rows for scripts/bench's table. Usage: bench/export_jobs.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
reps=${BENCH_REPETITIONS:-9}
work=$(mktemp -d "$build/export-jobs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tools/tamlo-make-demo" demo.nes >/dev/null

micros() {
    local start=${EPOCHREALTIME/./}
    "$@" >/dev/null 2>&1
    echo $((${EPOCHREALTIME/./} - start))
}
median_ms() { sort -n | awk '{ t[NR] = $1 } END { printf "%.4f", t[int((NR + 1) / 2)] / 1000 }'; }

# Two exports of one job each, started together; the time until both have ended.
both() {
    "$build/tools/tamlo-export" demo.nes --out pair1 --jobs 1 >/dev/null 2>&1 &
    "$build/tools/tamlo-export" demo.nes --out pair2 --jobs 1 >/dev/null 2>&1
    wait
}

: >one.t; : >two.t; : >pair.t
for ((i = 0; i < reps; i++)); do
    micros "$build/tools/tamlo-export" demo.nes --out one --jobs 1 >>one.t
    micros "$build/tools/tamlo-export" demo.nes --out two --jobs 2 >>two.t
    micros both >>pair.t
done
# The pictures do not depend on the number of jobs.
diff -r one two >/dev/null || { echo "export_jobs: --jobs 2 drew other pictures than --jobs 1" >&2; exit 1; }
echo "tamlo-export of every default level of the demo, --jobs 2 (wall);$(median_ms <two.t);--jobs 1;$(median_ms <one.t);0.6"
echo "the machine: two tamlo-export --jobs 1 at once (wall);$(median_ms <pair.t);one alone;$(median_ms <one.t);0"
