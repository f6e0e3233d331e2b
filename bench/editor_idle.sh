#!/usr/bin/env bash
# The real editor's own CPU use while it sits idle with a level shown: opens the demo cartridge
# through the File menu, waits until the first level shows, then reads the editor's CPU time from
# /proc and its paint count over 10 s. Then, under the same X server and with the editor stopped,
# it measures bench/min_repaint, a minimal wx frame repainting a small square about as often: the
# floor. One after the other, so that neither program's painting weighs on the other's figure.
# With a SIZE (WIDTHxHEIGHT, the screen's size for a maximized window: there is no window manager
# to maximize it) the editor's frame is made that large, and the floor's frame too, repainting at
# the rate the editor painted.
# Prints "idle_percent P", "paints_per_s N", "floor_percent F" and "floor_paints_per_s M" last.
# Usage (under an X server): bench/editor_idle.sh BUILD_DIR [SECONDS] [ZOOM] [SIZE]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/window/lib.sh" "$1"
seconds=${2:-10}
zoom=${3:-1}
size=${4:-}
[ -z "$size" ] || [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || fail "the size is WIDTHxHEIGHT, not $size"
floor_pid=""
trap '[ -z "$floor_pid" ] || kill "$floor_pid" 2>/dev/null; [ -z "${app_pid:-}" ] || kill -CONT "$app_pid" 2>/dev/null; cleanup' EXIT

"$build/tools/tamlo-make-demo" "$work/demo.nes" >/dev/null
export TAMLO_REPORT_PAINTS=1
start_app
open_file "$work/demo.nes"
expect_panel first "$work/demo.nes"
if [ "$zoom" -gt 1 ]; then
    xdotool windowmove "$frame" 0 0
    xdotool windowfocus --sync "$frame"
    for ((i = 1; i < zoom; i++)); do xdotool key ctrl+plus; done
    zoomed_to "$zoom"
    expect_panel zoomed "$work/demo.nes"
fi
if [ -n "$size" ]; then
    frame_size() { xdotool getwindowgeometry "$frame" | awk '/Geometry:/ { print $2 }'; }
    size_is() { [ "$(frame_size)" = "$1" ]; }
    xdotool windowmove "$frame" 0 0
    xdotool windowsize "$frame" "${size%x*}" "${size#*x}"
    wait_until 10 "the window is $(frame_size), not $size" size_is "$size"
fi
# A program's CPU time so far in ns, all its threads: the scheduler's own count, where the user
# and system times of /proc/PID/stat come in whole clock ticks (a tenth of the figure per tick
# over 10 s).
cpu_ns() {
    if [ -r "/proc/$1/schedstat" ]; then
        cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%.0f\n", ns }'
    else
        awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1e9 / hz }' "/proc/$1/stat"
    fi
}
# The paint count a program writes to `file` on SIGUSR1.
paints() {
    local pid=$1 file=$2 before
    before=$(grep -c '^paints ' "$file" || true)
    kill -USR1 "$pid"
    wait_until 5 "no paint count came" test "$(grep -c '^paints ' "$file" || true)" -gt "$before"
    awk '$1 == "paints" { n = $2 } END { print n }' "$file"
}

# Prints the CPU time (ns) a program took over `seconds`, those seconds as measured, and its paints.
measure() {
    local pid=$1 file=$2 p0 t0 c0 c1 t1 p1
    p0=$(paints "$pid" "$file")
    t0=$(date +%s.%N)
    c0=$(cpu_ns "$pid")
    sleep "$seconds"
    c1=$(cpu_ns "$pid")
    t1=$(date +%s.%N)
    p1=$(paints "$pid" "$file")
    echo "$((c1 - c0)) $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') $((p1 - p0))"
}

sleep 1
measure "$app_pid" "$work/stderr" >"$work/app.measure"
read -r app_ns app_seconds app_paints <"$work/app.measure"

kill -STOP "$app_pid"
floor_args=()
if [ -n "$size" ]; then
    # The editor's own rate: one paint every this many ms.
    period=$(awk -v p="$app_paints" -v s="$app_seconds" 'BEGIN { ms = p > 0 ? s * 1000 / p : 20; printf "%.0f", ms }')
    floor_args=("$period" "$size")
fi
"$build/bench/min_repaint" "${floor_args[@]}" 2>"$work/floor.err" &
floor_pid=$!
sleep 1
kill -0 "$floor_pid" 2>/dev/null || fail "the floor program ended at once: $(cat "$work/floor.err")"
measure "$floor_pid" "$work/floor.err" >"$work/floor.measure"
read -r floor_ns floor_seconds floor_paints <"$work/floor.measure"
kill "$floor_pid"
wait "$floor_pid" 2>/dev/null || true
floor_pid=""
kill -CONT "$app_pid"
menu_exit
wait_app_end 30
awk -v at="$app_ns" -v as="$app_seconds" -v ap="$app_paints" -v ft="$floor_ns" -v fs="$floor_seconds" \
    -v fp="$floor_paints" 'BEGIN {
    printf "idle_percent %.2f\n", at / 1e9 / as * 100
    printf "paints_per_s %.1f\n", ap / as
    printf "floor_percent %.2f\n", ft / 1e9 / fs * 100
    printf "floor_paints_per_s %.1f\n", fp / fs
}'
