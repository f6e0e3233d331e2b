#!/usr/bin/env bash
# The window speaks the user's language: under an English and a Polish locale the menus, the status
# bar (an undo notice too), the Go to level, Help and About boxes and Help's lines are in that
# language; LANGUAGE comes before LANG; under C the texts are the ones written in the source, and
# the menus hold exactly the help table's items; About names the build's version and
# TAMLO_HOMEPAGE; and the language kept in the settings (File > Preferences) wins over the locale.
# The menus' labels, Help's lines, About's text and the status texts are read from standard error
# (TAMLO_REPORT_TEXTS), the boxes' titles from X.
source "$(dirname "$0")/lib.sh"

demo=$work/demo.nes
"$build/tools/tamlo-make-demo" "$demo" >/dev/null || fail "tamlo-make-demo could not write the demo"
# Read whole: grep -q ending the pipe early would fail it under pipefail.
grep -qix 'pl_PL\.utf-\?8' <<<"$(locale -a 2>/dev/null)" || fail "no pl_PL.UTF-8 locale (Debian: locales-all)"
export TAMLO_REPORT_TEXTS=1
settings=$XDG_CONFIG_HOME/tamloedit/settings.ini
tab=$'\t'
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
homepage=$(sed -n 's/^TAMLO_HOMEPAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] && [ -n "$homepage" ] || fail "no version or homepage in $build/CMakeCache.txt"

reported() { grep -qxF "$1" "$work/stderr"; }
level_status() { grep -q "^status: $1 [0-9]" "$work/stderr"; }
# The editor under `locale` (LANG), `language` (LANGUAGE, "-" for none) and the kept language
# ("-" for none, "=" for the settings file as it is) shows the File menu, its first item, the
# level's status text, the three boxes' titles, Help's line of Ctrl+O and About's credit line as
# given.
check_language() {
    local lang=$1 language=$2 kept=$3 file_menu=$4 open_item=$5 level=$6 go_to=$7 help=$8 help_line=$9
    local about=${10} credit=${11} undone=${12:-}
    step "LANG=$lang LANGUAGE=$language kept=$kept"
    [ "$kept" = "=" ] || rm -f "$settings"
    if [ "$kept" != - ] && [ "$kept" != "=" ]; then
        mkdir -p "$(dirname "$settings")"
        printf '[view]\nlanguage=%s\n' "$kept" >"$settings"
    fi
    unset LC_ALL LC_MESSAGES LANGUAGE
    export LANG=$lang
    [ "$language" = - ] || export LANGUAGE=$language
    start_app "$demo"
    wait_until 20 "no status text \"$level N\"" level_status "$level"
    reported "menu: $file_menu" || fail "the File menu is not \"$file_menu\": $(grep '^menu' "$work/stderr" | head -1)"
    reported "item: $open_item" || fail "File > Open is not \"$open_item\": $(grep '^item' "$work/stderr" | head -1)"
    if [ -n "$undone" ]; then
        # Square 3 of the picker into the selected cell, then undone: the notice names the step,
        # translated whole with its numbers.
        click_panel $((16 + 34 * 3 + 16)) $((232 + 16))
        xdotool windowfocus --sync "$frame"
        xdotool key ctrl+z
        wait_until 10 "no status \"$undone\"" reported "status: $undone"
    fi
    xdotool windowfocus --sync "$frame"
    xdotool key ctrl+g
    wait_until 10 "no \"$go_to\" box after Ctrl+G" window_shown "^$go_to\$"
    xdotool key Escape
    wait_until 10 "the \"$go_to\" box stayed" window_gone "^$go_to\$"
    xdotool windowfocus --sync "$frame"
    xdotool key F1
    wait_until 10 "no \"$help\" box after F1" window_shown "^$help\$"
    close_box "$help"
    reported "help: Ctrl+O | $help_line" || fail "Help's line of Ctrl+O is not \"$help_line\": $(grep -m1 '^help: Ctrl+O' "$work/stderr")"
    menu_about
    close_box "$about"
    reported "$credit" && reported "$homepage" ||
        fail "About does not say \"$credit\" and \"$homepage\": $(sed -n '/^about:/,+5p' "$work/stderr")"
    if [ "$lang" = C ] && [ "$kept" = - ]; then
        # The frame's menus are the help table's items, all of them.
        labels=$("$build/tests/help_manual" --labels)
        items=$(sed -n 's/^item: //p' "$work/stderr")
        while IFS= read -r item; do
            grep -qxF -- "$item" <<<"$labels" || fail "the menu item \"$item\" is not in the help table"
        done <<<"$items"
        while IFS= read -r label; do
            grep -qxF -- "$label" <<<"$items" || fail "the help table's \"$label\" is not in the menus"
        done <<<"$labels"
    fi
    # The frame's title is the same in every language.
    window_shown "$frame_title" || fail "the frame's title changed"
    xdotool windowfocus --sync "$frame"
    xdotool key ctrl+q
    wait_app_end
    [ "$app_status" -eq 0 ] || fail "exit status $app_status"
}

en_open="File > Open: Opens a .nes file with the game's levels"
pl_open="Plik > Otwórz: Otwiera plik .nes z planszami gry"
c_open="File > Open: Otwiera plik .nes z planszami gry"
en_about=("about TamloEdit" "version $version, by the TamloEdit developers")
pl_about=("O programie TamloEdit" "wersja $version, autorzy: twórcy TamloEdit")
c_about=("about TamloEdit" "version $version, by the TamloEdit developers")
#              LANG           LANGUAGE kept  File menu  File > Open                status   Go to level       Help   Ctrl+O in Help  About
check_language en_US.UTF-8    -        -     "&File"    "&Open${tab}Ctrl+O"        Level    "Go to level"     Help   "$en_open"      "${en_about[@]}" \
               "Undone: square 3 in cell 0, 0"
check_language pl_PL.UTF-8    -        -     "&Plik"    "&Otwórz${tab}Ctrl+O"      Plansza  "Idź do planszy"  Pomoc  "$pl_open"      "${pl_about[@]}" \
               "Cofnięto: kwadrat 3 w polu 0, 0"
check_language pl_PL.UTF-8    en       -     "&File"    "&Open${tab}Ctrl+O"        Level    "Go to level"     Help   "$en_open"      "${en_about[@]}"
check_language C              -        -     "&File"    "&Open${tab}Ctrl+O"        Plansza  "Idź do planszy"  Help   "$c_open"       "${c_about[@]}"
check_language en_US.UTF-8    -        pl    "&Plik"    "&Otwórz${tab}Ctrl+O"      Plansza  "Idź do planszy"  Pomoc  "$pl_open"      "${pl_about[@]}"

step "File > Preferences: English chosen under C is kept and shown from the next start on"
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C
rm -f "$settings"
start_app "$demo"
choose_menu $file_menu_x -2  # Preferences, just above E&xit
wait_until 10 "no Preferences dialog" window_shown '^Preferencje$'
# From the command field to the language, two entries down to the third, then to OK.
xdotool windowfocus --sync "$(window_by_name '^Preferencje$')"
xdotool key --delay 200 Tab Down Down Tab Return
wait_until 10 "the Preferences dialog did not close" window_gone '^Preferencje$'
# Still today's texts until the next start.
reported "menu: &File" && ! grep -q '^status: Level ' "$work/stderr" || fail "the language changed before the next start"
xdotool windowfocus --sync "$frame"
xdotool key ctrl+q
wait_app_end
grep -qx 'language=en' "$settings" || fail "English is not kept in the settings: $(cat "$settings")"
check_language C              -        =     "&File"    "&Open${tab}Ctrl+O"        Level    "Go to level"     Help   "$en_open"      "${en_about[@]}"
echo "PASS"
