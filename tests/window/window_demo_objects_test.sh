#!/usr/bin/env bash
# The demo cartridge in the real window: one object of each of the seven kinds is selected and
# moved with the mouse, and each ranged kind is stretched at one end or edge. The save changes
# exactly those objects' parameter bytes in bank 1, to the values the drag rules give, and equals
# the save of the same input replayed headless.
source "$(dirname "$0")/lib.sh"

cart=$work/demo.nes
"$build/tools/tamlo-make-demo" "$cart" || fail "tamlo-make-demo could not write the demo cartridge"

step "start and open"
start_app
open_file "$cart"
steps=()  # the input so far, replayed by the headless rendering
expect_panel opened "$cart"

# The drag rules' limits, applied in the order the rules give them.
at_least() { echo $(($2 < $1 ? $1 : $2)); }
at_most() { echo $(($2 > $1 ? $1 : $2)); }
clamp() { at_most "$2" "$(at_least "$1" "$3")"; }

# Reads entry `offset` of the current level from `render_screen objects` after the input so far:
# sets rec_address (CPU address in bank 1), level_w (the level's width in pixels) and f[field].
declare -A f
read_object() {
    local offset=$1 kind=$2 listing line
    listing=$( (cd "$work" && "$render" objects "$cart" "${steps[@]}") ) || fail "render_screen objects failed"
    line=$(awk -v o="$offset" '$1 == "object" && $2 == o' <<<"$listing")
    set -- $line
    [ "${4:-}" = "$kind" ] || fail "entry $offset of level $(awk '$1 == "level" { print $2 }' <<<"$listing") is not a $kind: ${line:-none}"
    rec_address=$6
    level_w=$(($(awk '$1 == "width" { print $2 }' <<<"$listing") * 32))
    shift 6
    f=()
    while [ $# -ge 2 ]; do f[$1]=$2; shift 2; done
}

# The bytes the save must hold, by file offset, from the record last read.
declare -A expected
expect_byte() { expected[$(($(file_offset 1 "$rec_address") + $1))]=$2; }
expect_word() { expect_byte "$1" $(($2 & 0xFF)); expect_byte $(($1 + 1)) $(($2 >> 8)); }

next_level() {
    press_key Right
    steps+=(right)
    expect_panel "level$1" "$cart" "${steps[@]}"
    [ "$(info_value level "$cart" "${steps[@]}")" = "$1" ] || fail "Right did not lead to level $1"
}

# Presses at level pixel (x, y), moves the pointer by (dx, dy) in small steps, checks the picture
# while the button is still held, then releases. The map is not scrolled, so level pixel (x, y)
# is panel pixel (16 + x, 16 + y).
drag() {
    local label=$1 x0=$(($2 + 16)) y0=$(($3 + 16)) dx=$4 dy=$5 i
    local x1=$((x0 + dx)) y1=$((y0 + dy))
    pointer_to "$x0" "$y0"
    xdotool mousedown 1
    for i in 1 2 3 4 5; do
        pointer_to $((x0 + dx * i / 5)) $((y0 + dy * i / 5))
        sleep 0.05  # each redraw applies the pointer once
    done
    expect_panel "$label-held" "$cart" "${steps[@]}" press "$x0" "$y0" move "$x1" "$y1" cycles 3
    xdotool mouseup 1
    steps+=(press "$x0" "$y0" move "$x1" "$y1" cycles 3 release "$x1" "$y1" cycles 1)
    expect_panel "$label-released" "$cart" "${steps[@]}"
}

# Items: the pointer holds the sprite at the grabbed point; x stays within 0..W-8, y within 8..184.
move_item() {
    local kind=$1 offset=$2 dx=$3 dy=$4
    read_object "$offset" "$kind"
    drag "$kind" $((f[x] + 8)) "${f[y]}" "$dx" "$dy"
    expect_word 0 "$(clamp 0 $((level_w - 8)) $((f[x] + dx)))"
    expect_byte 2 "$(clamp 8 184 $((f[y] + dy)))"
}

# ---------------------------------------------------------------------------------------------
# Level 0: the crystal (its x word drops below 256) and the spider.
step "level 0: move the crystal"
move_item crystal 0 -40 30

step "level 0: move the spider, then stretch its bottom end"
read_object 6 spider
# A press on the spider's body above its bottom band holds the whole spider; the range keeps its
# span and its bottom stays at most 176.
drag spider $((f[x] + 8)) $((f[bottom] + 3)) 40 60
span=$((f[bottom] - f[top]))
x=$(clamp 0 $((level_w - 8)) $((f[x] + 40)))
bottom=$(at_most 176 $(($(at_least 0 $((f[top] + 60))) + span)))
top=$((bottom - span))
# The bottom band begins 11 rows below the bottom; the bottom end stays within top + 10 .. H - 16.
drag spider-bottom $((x + 8)) $((bottom + 13)) 0 40
bottom=$(at_least $((top + 10)) "$(at_most 176 $((bottom + 40)))")
expect_word 0 "$x"
expect_byte 2 "$top"
expect_byte 3 "$bottom"

# ---------------------------------------------------------------------------------------------
# Level 2: the bird, whose rectangle lies wholly inside the view.
next_level 1
next_level 2
step "level 2: move the bird by its sprite, then stretch its right edge"
read_object 12 bird
# Unselected, only the sprite at the top-left corner grabs, and it holds the whole bird.
drag bird $((f[x1] + 8)) $((f[y1] + 4)) -100 20
xspan=$((f[x2] - f[x1])) yspan=$((f[y2] - f[y1]))
x2=$(at_most "$level_w" $(($(at_least 0 $((f[x1] - 100))) + xspan)))
x1=$((x2 - xspan))
y2=$(at_most 192 $(($(at_least 0 $((f[y1] + 20))) + yspan)))
y1=$((y2 - yspan))
# Now selected, the right edge band (the last 6 columns, away from the top and bottom bands) grabs.
drag bird-right $((x2 - 2)) $(((y1 + y2) / 2)) 40 0
x2=$(at_least $((x1 + 20)) "$(at_most "$level_w" $((x2 + 40)))")
expect_word 0 "$x1"
expect_word 2 "$x2"
expect_byte 4 "$y1"
expect_byte 5 "$y2"

# ---------------------------------------------------------------------------------------------
# Level 3: the cherry and a drop that spans the whole height.
next_level 3
step "level 3: move the cherry"
move_item cherry 3 50 40

step "level 3: move the drop, then stretch its top end"
read_object 6 drop
# The move asks for more than the 8 rows below the drop: its bottom stops at 192, the span kept.
drag drop $((f[x] + 4)) $(((f[top] + f[bottom]) / 2)) -60 20
span=$((f[bottom] - f[top]))
x=$(clamp 0 $((level_w - 8)) $((f[x] - 60)))
bottom=$(at_most 192 $(($(at_least 0 $((f[top] + 20))) + span)))
top=$((bottom - span))
# The top band is the first 6 rows; the top end stays within 0 .. bottom - 10.
drag drop-top $((x + 4)) $((top + 2)) 0 40
top=$(clamp 0 $((bottom - 10)) $((top + 40)))
expect_word 0 "$x"
expect_byte 2 "$top"
expect_byte 3 "$bottom"

# ---------------------------------------------------------------------------------------------
# Level 8: the apple and the ant.
for n in 4 5 6 7 8; do next_level $n; done
step "level 8: move the apple"
move_item apple 3 -40 -60

step "level 8: move the ant by its sprite, then stretch its left end"
read_object 9 ant
# Unselected, only the sprite left of x2 grabs, and it holds the whole ant.
drag ant $((f[x2] - 8)) $((f[y] + 4)) 40 -50
span=$((f[x2] - f[x1]))
x2=$(at_most "$level_w" $(($(at_least 0 $((f[x1] + 40))) + span)))
x1=$((x2 - span))
y=$(clamp 0 184 $((f[y] - 50)))
# Now selected, the whole strip grabs; its first 6 columns hold the left end, kept 20 left of x2.
drag ant-left $((x1 + 2)) $((y + 4)) -60 0
x1=$(clamp 0 $((x2 - 20)) $((x1 - 60)))
expect_word 0 "$x1"
expect_word 2 "$x2"
expect_byte 4 "$y"

# ---------------------------------------------------------------------------------------------
step "save as"
saved=$work/dragged.nes
save_as "$saved"
want=$(for offset in "${!expected[@]}"; do
    old=$(od -An -tu1 -j "$offset" -N1 "$cart" | tr -d ' ')
    [ "$old" = "${expected[$offset]}" ] || echo "$offset ${expected[$offset]}"
done | sort -n)
expect_saved "$cart" "$saved" "$want" "${steps[@]}"

step "exit"
exit_app
echo "PASS"
