#!/usr/bin/env bash
# Peak resident memory of the real editor: opens the demo cartridge named on the command line
# (as the desktop's "Open with" does; File > Open would add GTK's file chooser), steps through
# every level with the right cursor key, and quits. Prints "peak_kb N" last.
# Usage (under an X server): bench/editor_memory.sh BUILD_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/window/lib.sh" "$1"

"$build/tools/tamlo-make-demo" "$work/demo.nes" >/dev/null
cat >"$work/timed-editor" <<SCRIPT
#!/bin/sh
exec /usr/bin/time -v -o "$work/time.txt" "$build/tamloedit" "\$@"
SCRIPT
chmod +x "$work/timed-editor"
app=$work/timed-editor

start_app "$work/demo.nes"
expect_panel first "$work/demo.nes"
for ((level = 1; level < 50; level++)); do
    press_key Right
    sleep 0.05
done
# The last level's picture shows once every key has been handled.
expect_panel last "$work/demo.nes" $(printf "right %.0s" {1..49})
menu_exit
wait_app_end 30
awk -F': ' '/Maximum resident set size/ { print "peak_kb " $2 }' "$work/time.txt"
