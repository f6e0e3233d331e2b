#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while File > Save as replaces an existing file, and while the settings
# are written: the editor ends by the signal, whichever of its threads takes it, leaves no
# temporary file, and the file keeps its old bytes. A preloaded library makes the temporary file's
# fsync wait, so each signal arrives while that file exists.
source "$(dirname "$0")/lib.sh"

slow=$build/tests/libslow_fsync.so
[ -f "$slow" ] || fail "$slow is missing (built with the tests)"
# start_app runs the editor in the background of this script, where SIGINT would be ignored; it
# gets the defaults, as from a terminal.
cat >"$work/slow-editor" <<EOF
#!/bin/sh
exec env --default-signal=INT,TERM,HUP LD_PRELOAD="$slow" "$app" "\$@"
EOF
chmod +x "$work/slow-editor"
app=$work/slow-editor

mkdir -p "$work/carts"
demo=$work/carts/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
target=$work/carts/target.nes
head -c 5000 /dev/urandom >"$target"
cp "$target" "$work/target.old"

temps() { ls -A "$work/carts" | grep '^\.tamlo-' || true; }
temp_exists() { [ -n "$(temps)" ]; }

for signal in INT TERM HUP; do
    step "SIG$signal during Save as over an existing file"
    start_app "$demo"
    menu_save_as
    wait_until 15 "no Save As dialog appeared" window_shown '^Save As$'
    xdotool key ctrl+a
    xdotool type --delay 20 "$target"
    xdotool key Return
    sleep 1  # the toolkit's question about replacing the file, inside the dialog
    xdotool key alt+r
    wait_until 15 "no temporary file appeared beside $target" temp_exists
    kill -s "$signal" "$app_pid"
    wait_app_end
    want=$((128 + $(kill -l "$signal")))
    [ "$app_status" -eq "$want" ] || fail "exit status after SIG$signal is $app_status, not $want"
    [ -z "$(temps)" ] || fail "SIG$signal left $(temps)"
    cmp -s "$target" "$work/target.old" || fail "SIG$signal changed $target"
    rm -f "$work/carts"/.tamlo-*
done

# The settings are written the same way: a signal meanwhile leaves no temporary file in their
# folder. Opening a file from the command line writes them (the recent list changes) at start.
settings_dir=$XDG_CONFIG_HOME/tamloedit
settings_temps() { ls -A "$settings_dir" 2>/dev/null | grep '^\.tamlo-' || true; }
settings_temp_exists() { [ -n "$(settings_temps)" ]; }
for signal in INT TERM HUP; do
    step "SIG$signal while the settings are written"
    rm -rf "$settings_dir"
    (cd "$work" && exec "$app" "$demo" >"$work/stdout" 2>"$work/stderr") &
    app_pid=$!
    wait_until 30 "no temporary file appeared in $settings_dir" settings_temp_exists
    kill -s "$signal" "$app_pid"
    wait_app_end
    want=$((128 + $(kill -l "$signal")))
    [ "$app_status" -eq "$want" ] || fail "exit status after SIG$signal is $app_status, not $want"
    [ -z "$(settings_temps)" ] || fail "SIG$signal left $(settings_temps) beside the settings"
done

echo "PASS"
