# Shared steps of the real-window tests: start the editor, find its windows, drive the menus,
# dialogs, keys and mouse, and compare the panel with the headless rendering.
# Sourced by each *_test.sh, which runs under its own X server (xvfb-run) and gets the build dir.
set -euo pipefail

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1  # no desktop services under Xvfb
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
app=$build/tamloedit
render=$build/tests/render_screen
work=$(mktemp -d)
# The editor keeps its settings here, so no test sees another's (or the user's).
export XDG_CONFIG_HOME=$work/config
# And its recovery journals and history of saves here.
export XDG_STATE_HOME=$work/state
app_pid=""
frame=""
menu_height=0
# The program's title, alone or with " - " and the open file's name ("*" before it while unsaved).
readonly frame_title='^TamloEdit ver\. alpha alpha alpha( - .+)?$'
readonly panel_width=640 panel_height=460
# GTK's window scale (GDK_SCALE), and screen pixels per panel pixel: the same until View > Zoom
# changes the second (zoomed_to). At a zoom the panel's rows begin at crop_from modulo the scale.
readonly ui_scale=${GDK_SCALE:-1}
scale=$ui_scale
crop_from=0

cp "$build/Balcony Angels.ttf" "$work/"

cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -KILL "$app_pid" 2>/dev/null || true
    fi
    [ -z "${TAMLO_KEEP_WORK:-}" ] && rm -rf "$work" || echo "kept $work"
}
trap cleanup EXIT

step() { echo "-- $*"; }

fail() {
    echo "FAIL: $*"
    echo "--- windows shown:"
    local w
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\""
    done
    if [ -s "$work/stderr" ]; then
        echo "--- the editor's standard error:"
        cat "$work/stderr"
    fi
    exit 1
}

# Polls a command until it succeeds; fails with the message after `seconds`.
wait_until() {
    local seconds=$1 message=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$message (waited ${seconds} s)"
        sleep 0.1
    done
}

# By the title as the window manager shows it: xdotool's own name search misses titles that GTK
# sets only as UTF-8 (any letter beyond Latin-1).
window_by_name() {
    local w
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        if [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ $1 ]]; then
            echo "$w"
            return
        fi
    done
}
window_shown() { [ -n "$(window_by_name "$1")" ]; }
window_gone() { [ -z "$(window_by_name "$1")" ]; }
app_running() { kill -0 "$app_pid" 2>/dev/null; }
app_ended() { ! app_running; }
shown_or_ended() { window_shown "$frame_title" || app_ended; }

# Starts the editor in the work directory and waits for its frame.
start_app() {
    local tries=3
    while :; do
        (cd "$work" && exec "$app" "$@" >"$work/stdout" 2>"$work/stderr") &
        app_pid=$!
        wait_until 30 "the main window did not appear" shown_or_ended
        app_ended || break
        # A GTK that could not reach the fresh X server gets more tries, a moment apart.
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "the editor ended before its window appeared, three times"
        echo "the editor ended before its window appeared; starting it again"
        sleep 1
    done
    wait_until 30 "the main window did not appear" window_shown "$frame_title"
    frame=$(window_by_name "$frame_title")
    wait_until 20 "no panel in the main window" find_panel_top
}
# The panel lies under the menu bar and above the status bar: its top row is found in a screenshot.
find_panel_top() {
    screenshot "$work/top.ppm" && menu_height=$("$render" panel-top "$work/top.ppm")
}

# Waits for the editor to end and sets app_status to its exit status.
wait_app_end() {
    wait_until "${1:-15}" "the editor did not end" app_ended
    app_status=0
    wait "$app_pid" || app_status=$?
    app_pid=""
}

# At a window scale above 1 the shot is brought to panel pixels (render_screen downscale).
screenshot() {
    if [ "$scale" -eq 1 ]; then
        import -window "$frame" -depth 8 "ppm:$1" 2>/dev/null
    else
        import -window "$frame" -depth 8 "ppm:$1.scaled" 2>/dev/null &&
            "$render" downscale "$scale" "$1.scaled" "$1" "$crop_from"
    fi
}

# Pointer actions at panel pixels (the panel lies under the menu bar of the frame window).
pointer_to() { xdotool mousemove --window "$frame" $(($1 * scale)) $((($2 + menu_height) * scale + crop_from)); }

# After View > Zoom to n (the menus, tool strip and status bar keep their size): finds the
# panel's first screen row, so that shots and pointer positions follow the zoomed panel.
zoom_seen() {
    local n=$1 top
    import -window "$frame" -depth 8 "ppm:$work/zoom-top.ppm" 2>/dev/null || return 1
    top=$("$render" panel-top "$work/zoom-top.ppm" $((ui_scale * n))) || return 1
    scale=$((ui_scale * n))
    crop_from=$((top % scale))
    menu_height=$(((top - crop_from) / scale))
}
frame_height() { xdotool getwindowgeometry "$frame" | awk '/Geometry:/ { split($2, g, "x"); print g[2] }'; }
taller_than() { [ "$(frame_height)" -gt "$1" ]; }
zoomed_to() { wait_until 20 "the panel did not reach zoom $1" zoom_seen "$1"; }
click_panel() {
    pointer_to "$1" "$2"
    xdotool click 1
}

# Opens menu `title_x` (a point on its title in the menu bar) and chooses item `n` (1-based; -1
# the last, -2 the one before);
# with a third argument, first moves that many menus right (negative: left, wrapping around).
choose_menu() {
    local title_x=$1 n=$2 moves=${3:-0}
    wait_until 10 "a menu stayed open" window_gone '^tamloedit$'
    # Near the frame's top: the menu bar is its first row, above the tool bar.
    xdotool mousemove --window "$frame" $((title_x * ui_scale)) $((10 * ui_scale)) click 1
    wait_until 10 "the menu did not open" window_shown '^tamloedit$'
    local i
    for ((i = 0; i < moves; i++)); do xdotool key Right; done
    for ((i = 0; i > moves; i--)); do xdotool key Left; done
    for ((i = 0; i < n; i++)); do xdotool key Down; done
    for ((i = 0; i > n; i--)); do xdotool key Up; done
    xdotool key Return
}
readonly file_menu_x=20
# File: Open, Open Recent, Save, Save as, ..., Exit (last: a fresh GTK menu's Up selects it).
menu_open() { choose_menu $file_menu_x 1; }
menu_save() { choose_menu $file_menu_x 3; }
menu_save_as() { choose_menu $file_menu_x 4; }
menu_exit() { choose_menu $file_menu_x -1; }
# "&Help" is the last menu: left of the first one.
menu_help() { choose_menu $file_menu_x 1 -1; }
menu_about() { choose_menu $file_menu_x 2 -1; }
menu_undo() { choose_menu $file_menu_x 1 1; }
menu_redo() { choose_menu $file_menu_x 2 1; }

# Closes a message box by its title with Return.
close_box() {
    local title=$1
    wait_until 10 "no \"$title\" box appeared" window_shown "^$title\$"
    xdotool key Return
    wait_until 10 "the \"$title\" box did not close" window_gone "^$title\$"
}

# File > Open through the GTK dialog with a typed path.
open_file() {
    local path=$1
    menu_open
    wait_until 15 "no Open dialog appeared" window_shown '^Choose a file to open$'
    xdotool key ctrl+l
    sleep 0.3  # the location field appears on the key press
    xdotool type --delay 20 "$path"
    xdotool key Return
    wait_until 15 "the Open dialog did not close" window_gone '^Choose a file to open$'
}

# File > Save as through the GTK dialog; waits for the whole file.
save_as() {
    local path=$1
    menu_save_as
    wait_until 15 "no Save As dialog appeared" window_shown '^Save As$'
    xdotool key ctrl+a
    xdotool type --delay 20 "$path"
    xdotool key Return
    wait_until 15 "the Save As dialog did not close" window_gone '^Save As$'
    wait_until 15 "$path was not written" file_complete "$path"
}
file_complete() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 262160 ]; }

press_key() { xdotool key "$1"; }

# Polls screenshots until the panel shows what the editor draws headless for the same cartridge
# and steps (the redraw cycle may still be catching up); fails with the last difference.
# Arguments: a label, the cartridge for render_screen, then its steps.
expect_panel() {
    local label=$1 cart=$2
    shift 2
    local shot=$work/shot-$label.ppm report=$work/report-$label.txt
    local deadline=$((SECONDS + 20))
    while :; do
        screenshot "$shot"
        if (cd "$work" && "$render" compare "$cart" "$shot" "$@") >"$report" 2>&1; then
            return 0
        fi
        [ $SECONDS -lt $deadline ] || break
        sleep 0.2
    done
    keep "$shot"
    cat "$report"
    fail "$label: the panel differs from the editor's own rendering"
}

# Keeps a file of a failed run next to the build for inspection.
keep() {
    mkdir -p "$build/window-failures"
    cp "$1" "$build/window-failures/$(basename "$0" .sh)-$(basename "$1")"
    echo "kept $build/window-failures/$(basename "$0" .sh)-$(basename "$1")"
}

# The byte offsets (0-based) and new values where two files differ, one "offset value" per line.
changed_bytes() {
    local offset old new
    cmp -l "$1" "$2" | while read -r offset old new; do
        echo "$((offset - 1)) $((8#$new))"
    done || true
}

# Offset in a cartridge file of a CPU address in a bank.
file_offset() { echo $((16 + $1 * 0x4000 + $2 - 0x8000)); }

# A value from `render_screen info`: info_value KEY CART [steps].
info_value() {
    local key=$1
    shift
    (cd "$work" && "$render" info "$@") | awk -v k="$key" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }'
}

# Checks that `saved` differs from `cart` in exactly the "offset value" lines of `want`, and that
# replaying the same steps headless saves the same file. Arguments: cart, saved, want, steps.
expect_saved() {
    local cart=$1 saved=$2 want=$3 changes
    shift 3
    changes=$(changed_bytes "$cart" "$saved")
    [ "$changes" = "$want" ] || fail "changed bytes (offset value):
${changes:-nothing}
expected:
$want"
    (cd "$work" && "$render" info "$cart" "$@" save "$work/headless.nes" >/dev/null)
    cmp "$saved" "$work/headless.nes" || fail "the window's save differs from the headless replay's"
}

# Chooses E&xit and expects the editor to end with status 0.
exit_app() {
    menu_exit
    wait_app_end
    [ "$app_status" -eq 0 ] || fail "exit status after E&xit is $app_status"
}
