#!/usr/bin/env bash
# The editor in a Wayland session: under a compositor without a screen (weston's headless
# back end), first with no X server at all, then with one beside it as in a desktop's Wayland
# session. Each time the compositor's screenshot must show the panel as the headless editor
# draws it. The compositor has no input devices, so nothing is clicked. Last, at a zoom of 2 kept in
# the settings, where the picture is made at the zoom in the program (no X server to scale it):
# every panel pixel an exact 2x2 square.
source "$(dirname "$0")/lib.sh"

command -v weston >/dev/null && command -v weston-screenshooter >/dev/null ||
    fail "weston and weston-screenshooter are needed (Debian package weston)"
demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=tamlo-wayland
weston_pid=""
stop_weston() {
    [ -z "$weston_pid" ] || kill "$weston_pid" 2>/dev/null || true
    weston_pid=""
}
trap 'stop_weston; cleanup' EXIT

# The screenshot tool needs --debug; without pixman the headless output draws nothing to shoot.
env -u DISPLAY weston --backend=headless-backend.so --use-pixman --socket=$socket --debug \
    --width=2048 --height=1536 >"$work/weston.log" 2>&1 &
weston_pid=$!
wait_until 10 "weston did not start" test -S "$XDG_RUNTIME_DIR/$socket"

shoot() {
    rm -f "$work"/shots/*.png
    (cd "$work/shots" && WAYLAND_DISPLAY=$socket timeout 10 weston-screenshooter >/dev/null 2>&1) || return 1
    convert "$work"/shots/*.png -depth 8 "ppm:$work/screen.ppm" 2>/dev/null
}
# The panel found in the compositor's screenshot, cut out with the row above it as a window shot.
# At a zoom the shot is brought to panel pixels first, at each offset the panel's squares may have.
panel_shown() {
    local at dx dy
    shoot || return 1
    if [ "$zoom" -gt 1 ]; then
        local found=""
        for ((dy = 0; dy < zoom; dy++)); do
            for ((dx = 0; dx < zoom; dx++)); do
                if convert "$work/screen.ppm" -crop "+$dx+$dy" +repage -depth 8 "ppm:$work/shifted.ppm" &&
                    "$render" downscale "$zoom" "$work/shifted.ppm" "$work/small.ppm" &&
                    at=$(cd "$work" && "$render" locate "$demo" "$work/small.ppm"); then
                    found=1
                    break 2
                fi
            done
        done
        [ -n "$found" ] || return 1
        mv "$work/small.ppm" "$work/screen.ppm"
    else
        at=$(cd "$work" && "$render" locate "$demo" "$work/screen.ppm") || return 1
    fi
    read -r left top <<<"$at"
    convert "$work/screen.ppm" -crop "${panel_width}x$((panel_height + 1))+$left+$((top - 1))" +repage \
        -depth 8 "ppm:$work/panel.ppm"
    (cd "$work" && "$render" compare "$demo" "$work/panel.ppm") >"$work/report.txt"
}
mkdir "$work/shots"

run_case() {
    local label=$1
    shift
    step "$label"
    env "$@" WAYLAND_DISPLAY=$socket "$app" "$demo" >"$work/stdout" 2>"$work/stderr" &
    app_pid=$!
    if ! wait_until_quiet 20 panel_shown; then
        cp "$work/screen.ppm" "$work/screen-$label.ppm" 2>/dev/null && keep "$work/screen-$label.ppm"
        cat "$work/report.txt" 2>/dev/null
        kill -0 "$app_pid" 2>/dev/null || echo "the editor ended: $(wait "$app_pid"; echo "status $?")"
        fail "$label: the compositor does not show the panel as the editor draws it"
    fi
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# As wait_until, but returns the failure instead of ending the test.
wait_until_quiet() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.3
    done
}

zoom=1
run_case no-x -u DISPLAY GDK_BACKEND=wayland
# GTK takes Wayland first when both are there, as in a desktop's Wayland session.
run_case x-beside -u GDK_BACKEND
zoom=2
mkdir -p "$XDG_CONFIG_HOME/tamloedit"
printf '[view]\nzoom=2\n' >"$XDG_CONFIG_HOME/tamloedit/settings.ini"
run_case zoom-2 -u DISPLAY GDK_BACKEND=wayland
echo "PASS"
