#!/usr/bin/env bash
# The Windows build under Wine, against the Linux build in build/: the tools write byte for byte
# the same files, and the editor shows, edits, undoes and saves as the Linux editor does, file
# names with Polish letters included. Usage: tests/windows/wine_test.sh ZIP (scripts/windows --test).
set -euo pipefail
zip=$(realpath "${1:?usage: $0 tamloedit-VERSION-win64.zip}")
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build

if [ -z "${TAMLO_UNDER_XVFB:-}" ]; then
  # The Linux programs compared against, and the headless rendering of the editor's panel.
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tamlo-export tamlo-patch tamlo-make-demo render_screen >/dev/null
  TAMLO_UNDER_XVFB=1 exec xvfb-run -a -s '-screen 0 2560x1600x24' "$0" "$zip"
fi

work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
render=$build/tests/render_screen
app_pid=""
passed=0 failed=0
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  "${wine%64}server" -k 2>/dev/null || wineserver -k 2>/dev/null || true
  [ -z "${TAMLO_KEEP_WORK:-}" ] && rm -rf "$work" || echo "kept $work"
}
trap cleanup EXIT

ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAIL: $*"; failed=$((failed + 1)); }
check() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }
same() { cmp -s "$1" "$2"; }

(cd "$work" && unzip -q "$zip")
dir=$(echo "$work"/tamloedit-*-win64)
echo "-- starting Wine in $WINEPREFIX (the first start takes a while)"
"$wine" wineboot -i >/dev/null 2>&1 || true
win() { "$wine" "$dir/$1" "${@:2}"; }

cd "$work"
"$build/tools/tamlo-make-demo" demo.nes >/dev/null
# The edited copy: three bytes of bank 2 changed, as an edit of the map would.
cp demo.nes edited.nes
for offset in 40000 40017 40300; do printf '\x05' | dd of=edited.nes bs=1 seek=$offset conv=notrunc 2>/dev/null; done

echo "-- tamlo-patch"
for format in bps ips; do
  win tamlo-patch.exe make demo.nes edited.nes "w.$format" >/dev/null
  "$build/tools/tamlo-patch" make demo.nes edited.nes "l.$format" >/dev/null
  check "make $format: the same patch" same "w.$format" "l.$format"
  win tamlo-patch.exe apply demo.nes "l.$format" "applied-$format.nes" >/dev/null
  check "apply $format: the edited file" same "applied-$format.nes" edited.nes
  win tamlo-patch.exe info "w.$format" | tr -d '\r' >"w-info-$format.txt"
  "$build/tools/tamlo-patch" info "l.$format" >"l-info-$format.txt"
  check "info $format: the same text (but for CRLF)" same "w-info-$format.txt" "l-info-$format.txt"
done
win tamlo-patch.exe apply demo.nes w.bps 'zażółć.nes' >/dev/null
check "apply to a name with Polish letters" same 'zażółć.nes' edited.nes
cp demo.nes locked.nes && chmod 444 locked.nes
status=0; win tamlo-patch.exe apply demo.nes w.bps locked.nes >/dev/null 2>locked.txt || status=$?
check "a read-only file is refused and kept" test "$status" = 1 -a "$(cmp demo.nes locked.nes && echo kept)" = kept
check "the refusal says why" grep -q "Permission denied" locked.txt
status=0; win tamlo-patch.exe apply demo.nes w.bps . >/dev/null 2>folder.txt || status=$?
check "a folder is refused" test "$status" = 1
status=0; win tamlo-patch.exe apply missing.nes w.bps out.nes >/dev/null 2>missing.txt || status=$?
check "a missing file: status 1, no output" test "$status" = 1 -a ! -e out.nes

echo "-- tamlo-export"
win tamlo-export.exe demo.nes --out w-all --jobs 2 >/dev/null 2>&1
"$build/tools/tamlo-export" demo.nes --out l-all >/dev/null 2>&1
check "every level: the same PNG files" diff -r w-all l-all
win tamlo-export.exe edited.nes --level 0 --level 3 --scale 3 --no-objects --out w-some >/dev/null 2>&1
"$build/tools/tamlo-export" edited.nes --level 0 --level 3 --scale 3 --no-objects --out l-some >/dev/null 2>&1
check "chosen levels, scaled, without objects: the same files" diff -r w-some l-some
win tamlo-export.exe 'zażółć.nes' --level 1 --out 'wyjście' >/dev/null 2>&1
check "Polish letters in the cartridge's and the folder's names" same 'wyjście/level-01.png' l-all/level-01.png
mkdir linked && ln demo.nes linked/level-00.png
status=0; win tamlo-export.exe demo.nes --level 0 --out linked >/dev/null 2>linked.txt || status=$?
check "a picture that is the cartridge (hard link) is refused" test "$status" = 1 -a "$(cmp demo.nes linked/level-00.png && echo kept)" = kept

echo "-- tamloedit"
# As in tests/window/lib.sh: windows by title, the panel found in a screenshot and compared with
# the headless rendering (the level name only for black and white).
window_by_name() {
  local w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ $1 ]]; then echo "$w"; return; fi
  done
}
wait_until() {
  local seconds=$1 message=$2 deadline=$((SECONDS + $1))
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || { bad "$message (waited $seconds s)"; return 1; }
    sleep 0.2
  done
}
shown() { [ -n "$(window_by_name "$1")" ]; }
gone() { [ -z "$(window_by_name "$1")" ]; }
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
shot() { import -window root -depth 8 "ppm:$1" 2>/dev/null; }
left=0 top=0
locate_panel() {
  shot locate.ppm && read -r left top < <("$render" locate "$1" locate.ppm 2>/dev/null) && [ -n "$top" ]
}
# The panel and the row above it, as compare wants a frame's shot.
panel_matches() {
  shot full.ppm && convert full.ppm -crop "640x461+$left+$((top - 1))" +repage -depth 8 ppm:panel.ppm &&
    "$render" compare "$1" panel.ppm "${@:2}" >compare.txt 2>&1
}
# The same at a zoom of n: the panel grows from the same top-left corner, each pixel an n x n square.
panel_matches_at() {
  local n=$1
  shift
  shot full.ppm && convert full.ppm -crop "$((640 * n))x$((461 * n))+$left+$((top - n))" +repage -depth 8 ppm:zoomed.ppm &&
    "$render" downscale "$n" zoomed.ppm panel.ppm && "$render" compare "$1" panel.ppm "${@:2}" >compare.txt 2>&1
}
expect_zoomed() {
  local n=$1 label=$2
  shift 2
  if wait_until 20 "$label: the panel differs from the Linux rendering" panel_matches_at "$n" "$@"; then
    ok "$label: the panel is the Linux rendering"
  else
    cat compare.txt
  fi
}
expect_panel() {
  local label=$1
  shift
  if wait_until 20 "$label: the panel differs from the Linux rendering" panel_matches "$@"; then
    ok "$label: the panel is the Linux rendering"
  else
    cat compare.txt; cp panel.ppm "$root/build-win/wine-$label.ppm" 2>/dev/null || true
  fi
}
click() { xdotool mousemove $((left + $1)) $((top + $2)) click 1; sleep 0.3; }
keys() { xdotool windowfocus --sync "$frame" 2>/dev/null || true; xdotool key "$@"; }
start_editor() {
  "$wine" "$dir/tamloedit.exe" "$1" >editor-out.txt 2>&1 &
  app_pid=$!
  wait_until 90 "no main window for $1" shown "^TamloEdit ver\. alpha alpha alpha - $2\$" || return 1
  frame=$(window_by_name "^TamloEdit ver\. alpha alpha alpha - $2\$")
  wait_until 30 "the panel is nowhere on the screen" locate_panel "$1"
}
# File > Save as through the dialog (Ctrl+Shift+S): a name in the open file's folder.
save_as() {
  keys ctrl+shift+s
  wait_until 20 "no Save As dialog" shown '^Save As$' || return 1
  xdotool windowfocus --sync "$(window_by_name '^Save As$')" 2>/dev/null || true
  xdotool key ctrl+a BackSpace
  if LC_ALL=C grep -q '[^ -~]' <<<"$1"; then
    # Typed letters beyond ASCII can be lost while Wine catches up with xdotool's keymap changes:
    # such a name is pasted.
    printf %s "$1" | xclip -selection clipboard 2>/dev/null
    xdotool key ctrl+v
  else
    xdotool type --delay 40 "$1"
  fi
  xdotool key Return
  wait_until 20 "the Save As dialog stayed" gone '^Save As$'
  wait_until 20 "$1 was not written" complete "$1"
}
complete() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 262160 ]; }

# File > Play's emulator: a program that ends at once with status 1 (tamlo-patch on a cartridge).
roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1)
mkdir -p "${roaming:=$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming}/tamloedit"
printf '[emulator]\ncommand=Z:%s/tamlo-patch.exe info %%f\n' "$dir" >"$roaming/tamloedit/settings.ini"
temp_folder=$(dirname "$roaming")/Local/Temp

frame=""
if start_editor demo.nes 'demo\.nes'; then
  expect_panel level0 demo.nes
  keys Right
  expect_panel "Right shows level 1" demo.nes right
  keys Left
  expect_panel "Left shows level 0 again" demo.nes right left
  # A map cell away from every object, and a square of the picker's first row it does not hold.
  cell=""
  for candidate in "1 1" "2 1" "3 1" "1 2" "2 2" "3 2" "4 2"; do
    read -r cx cy <<<"$candidate"
    px=$((16 + 32 * cx + 16)) py=$((16 + 32 * cy + 16))
    info=$("$render" info demo.nes press $px $py release $px $py)
    if grep -qx "selectedX $cx" <<<"$info" && grep -qx "selectedY $cy" <<<"$info" && grep -qx "selectedObject -1" <<<"$info"; then
      cell=$candidate; break
    fi
  done
  old=$(awk -v y="$cy" -v x="$cx" '$1 == "map" && $2 == y { print $(3 + x) }' <<<"$info")
  square=1; [ "$square" != "$old" ] || square=2
  sx=$((16 + 34 * square + 16)) sy=$((232 + 16))
  steps=(right left press $px $py release $px $py press $sx $sy release $sx $sy)
  click $px $py
  click $sx $sy
  expect_panel "cell ($cell) holds square $square" demo.nes "${steps[@]}"
  "$render" info demo.nes "${steps[@]}" save headless.nes >/dev/null
  save_as saved.nes && check "Save as: the bytes the Linux editor saves" same saved.nes headless.nes
  keys ctrl+z
  expect_panel "Ctrl+Z undoes the square" demo.nes "${steps[@]}" undo
  keys ctrl+y
  expect_panel "Ctrl+Y does it again" demo.nes "${steps[@]}" undo redo
  save_as 'zażółć-zapis.nes' && check "Save as a name with Polish letters" same 'zażółć-zapis.nes' headless.nes
  # View > Zoom In (Ctrl+=): the picture at 2x, and the pointer mapped back to picture pixels.
  keys ctrl+equal
  expect_zoomed 2 "Zoom In" demo.nes "${steps[@]}" undo redo
  zx=$((16 + 32 * 4 + 16)) zy=$((16 + 32 * 3 + 16))
  xdotool mousemove $((left + 2 * zx)) $((top + 2 * zy)) click 1
  expect_zoomed 2 "a click at 2x selects the cell under it" demo.nes "${steps[@]}" undo redo press $zx $zy release $zx $zy
  keys ctrl+0
  expect_panel "Actual Size (Ctrl+0)" demo.nes "${steps[@]}" undo redo press $zx $zy release $zx $zy
  keys ctrl+q
  wait_until 20 "Ctrl+Q did not end the editor" ended && ok "Ctrl+Q ends the editor"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
fi
# Opened again by its Polish name on the command line: the edit is there, and Save keeps a .bak.
if start_editor 'zażółć-zapis.nes' 'zażółć-zapis\.nes'; then
  expect_panel "reopened by its Polish name" 'zażółć-zapis.nes'
  other=$((square == 3 ? 4 : 3))
  ox=$((16 + 34 * other + 16))
  "$render" info headless.nes press $px $py release $px $py press $ox $sy release $ox $sy save expected.nes >/dev/null
  click $px $py
  click $ox $sy
  keys ctrl+s
  wait_until 20 "Save wrote no .bak" test -f 'zażółć-zapis.nes.bak' &&
    check "Save keeps the previous file as .bak" same 'zażółć-zapis.nes.bak' headless.nes
  wait_until 20 "Save did not write the edit" same 'zażółć-zapis.nes' expected.nes && ok "Save writes the edit"
  keys F5
  if wait_until 20 "Play: no box for an emulator that failed at once" shown '^Error$'; then
    check "Play: the box names the exit code" grep -q "kod wyjścia 1" editor-out.txt
    xdotool windowfocus --sync "$(window_by_name '^Error$')" 2>/dev/null || true
    xdotool key Return
    wait_until 10 "the Error box stayed" gone '^Error$'
    check "Play: the emulator's copy is gone" test -z "$(ls -d "$temp_folder"/tamloedit-play-* 2>/dev/null)"
  fi
  keys ctrl+q
  wait_until 20 "Ctrl+Q did not end the editor" ended || true
  app_pid=""
  check "the settings keep the recent file's Polish name" grep -q "zażółć-zapis.nes" "$roaming/tamloedit/settings.ini"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
