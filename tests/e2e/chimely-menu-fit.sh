#!/bin/bash
# The main menu and its Volume and Language sub-menus on the smallest Pocket PC screen (176 x 220,
# both shells) in English and German, by keys: the first and the last entry of each menu are
# highlighted whole above the menu bar, each as high as the others (a menu too tall for the work
# area reaches over the title band); German "Uhrzeit beim Aufwachen ansagen", too wide for the
# menu, ends in an ellipsis, and English "Speak time on wake-up", which fits, does not.
# Usage: chimely-menu-fit.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
source "$(dirname "$0")/chimely-editor-lib.sh"
export CHIMELY_SCREEN=176x220 CHIMELY_NOW="2026-03-11 10:00:00"
UP=38 DOWN=40 RIGHT=39 ESCAPE=27

# judge SHOT: "TOP BOTTOM" of each highlighted entry (the runs of the highlight colour down a
# column that five columns share, less those a letter cuts short), then "ellipsis" when the first
# one's text ends in three dots (its last three strokes of light ink at most 3 pixels each way).
judge() {
    shot "$1"
    "$TOOLS/pngdump" "\\$1.png" "\\$1.rgba" > /dev/null
    python3 - "$ROOT/$1.rgba" <<'PY'
import sys
data, width, height = open(sys.argv[1], "rb").read(), 176, 220
colour = lambda x, y: data[(y * width + x) * 4:(y * width + x) * 4 + 3]
runs = {}
for x in range(width):
    y = 0
    while y < height:
        top = y
        while y < height and colour(x, y) == bytes((31, 78, 140)):
            y += 1
        runs[(top, y)] = runs.get((top, y), 0) + (y > top)
        y += 1
rows = [run for run, columns in runs.items() if columns >= 5]
rows = sorted(r for r in rows if not any(o[0] <= r[0] and r[1] <= o[1] and o != r for o in rows))
for top, bottom in rows:
    print(top, bottom)
strokes = []
for x in range(width):
    ink = {y for y in range(*rows[0]) if sum(colour(x, y)) > 450} if rows else set()
    if ink and strokes and strokes[-1][1] == x - 1:
        strokes[-1][1:] = [x, strokes[-1][2] | ink]
    elif ink:
        strokes.append([x, x, ink])
dots = strokes[-3:]
if len(dots) == 3 and all(s[1] - s[0] < 3 and len(s[2]) <= 3 and s[2] == dots[0][2] for s in dots):
    print("ellipsis")
PY
}
# check_rows SHOT: every highlighted entry is whole, ROW high, above the menu bar (the bottom 26 rows).
check_rows() {
    local top bottom
    judge "$1" | grep -v ellipsis > "$ROOT/rows" || fault "$1: no entry is highlighted"
    while read -r top bottom; do
        [ $(( bottom - top )) -eq "$ROW" ] && [ "$top" -ge 1 ] && [ "$bottom" -lt 194 ] ||
            fault "$1: a highlighted entry spans rows $top to $bottom, not $ROW rows above 194"
    done < "$ROOT/rows"
}

for platform in pocketpc pocketpc-old; do
    for language in English German; do
        export CHIMELY_PLATFORM=$platform
        tag=$platform-$language
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<Settings><Appearance language="%%app_path%%/%s.lng"/></Settings>\n' \
            "$language" > "$APP/settings.ini"
        rm -f "$LOG"
        open_input
        start_chimely
        wait_log 10 "Form::do_modal: 3" || fail "$tag: the main form did not show"
        # The menu opens on its first entry, whose height every other entry must have.
        send "soft 2" "wait 300"
        read -r top bottom <<< "$(judge "$tag-menu" | head -1)"
        ROW=$(( ${bottom:-0} - ${top:-0} ))
        [ "$ROW" -ge 15 ] || fail "$tag: the open menu shows no highlighted first entry"
        send "key $UP" "wait 200"
        check_rows "$tag-last"
        send "key $UP" "key $RIGHT" "wait 300"
        check_rows "$tag-language"
        send "key $UP" "wait 200"
        check_rows "$tag-language-last"
        send "key $ESCAPE" "key $ESCAPE" "soft 2" "wait 300" "key $DOWN" "key $DOWN" "key $RIGHT" "wait 300"
        check_rows "$tag-volume"
        send "key $UP" "wait 200"
        check_rows "$tag-volume-last"
        # "Speak time on wake-up" is the fifth entry.
        send "key $ESCAPE" "key $ESCAPE" "soft 2" "wait 300" "key $DOWN" "key $DOWN" "key $DOWN" "key $DOWN" "wait 200"
        cut=$(judge "$tag-pronounce" | grep -c ellipsis || true)
        [ "$cut" -eq "$([ "$language" = German ] && echo 1 || echo 0)" ] ||
            fault "$tag: the entry's end is $([ "$cut" -eq 1 ] || echo "not ")an ellipsis"
        send "key $ESCAPE"
        close_program "$tag"
        exec 7>&-
        rm -f "$INPUT" "$ROOT"/*.rgba
    done
done
keep_shots menu-fit
passed
