#!/usr/bin/env bash
# The real editor's own CPU use while it sits idle with a level shown: opens the demo cartridge
# through the File menu, waits until the first level shows, then reads the editor's CPU time from
# /proc and its paint count over 10 s. Prints "idle_percent P" and "paints_per_s N" last.
# Usage (under an X server): bench/editor_idle.sh BUILD_DIR [SECONDS]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/window/lib.sh" "$1"
seconds=${2:-10}

"$build/tools/tamlo-make-demo" "$work/demo.nes" >/dev/null
export TAMLO_REPORT_PAINTS=1
start_app
open_file "$work/demo.nes"
expect_panel first "$work/demo.nes"
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
paints() {
    local before
    before=$(grep -c '^paints ' "$work/stderr" || true)
    kill -USR1 "$app_pid"
    wait_until 5 "no paint count came" test "$(grep -c '^paints ' "$work/stderr" || true)" -gt "$before"
    awk '$1 == "paints" { n = $2 } END { print n }' "$work/stderr"
}

p0=$(paints)
t0=$(date +%s.%N)
c0=$(cpu_ticks)
sleep "$seconds"
c1=$(cpu_ticks)
t1=$(date +%s.%N)
p1=$(paints)
menu_exit
wait_app_end 30
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v p0="$p0" -v p1="$p1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    printf "idle_percent %.2f\n", (c1 - c0) / hz / (t1 - t0) * 100
    printf "paints_per_s %.1f\n", (p1 - p0) / (t1 - t0)
}'
