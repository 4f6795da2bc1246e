#!/bin/bash
# The date picker as the day view opens it (Menu, Alarms, then Right), in the whole program at
# 176 x 220, 240 x 320 and 480 x 640 on every profile, in English and German: the month calendar,
# found on the screenshot by its frame, lies inside the rectangle that the skin gives it, so on a
# Pocket PC its Ok and Cancel below it stay whole (on a smartphone they are soft keys). The
# screenshots are kept in e2e-shots/date-picker/ of the build.
# Usage: chimely-date-picker.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
source "$(dirname "$0")/chimely-editor-lib.sh"
export CHIMELY_NOW="2026-03-11 10:00:00"

# calendar_frame SHOT: "LEFT TOP RIGHT BOTTOM" (right and bottom exclusive) of the calendar's
# frame, the rows with a run of the skin's calendar text colour (#1B2A41) half as wide as the
# screen; nothing when there is none.
calendar_frame() {
    python3 - "$ROOT/$1.rgba" $(pixels "$1") <<'PY'
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
frame = bytes((0x1B, 0x2A, 0x41))
rows = []
for y in range(height):
    run = start = 0
    for x in range(width + 1):
        i = (y * width + x) * 4
        if x < width and data[i:i + 3] == frame:
            run += 1
            continue
        if run >= width // 2:
            rows.append((y, x - run, x))
        run = 0
if rows:
    print(min(r[1] for r in rows), rows[0][0], max(r[2] for r in rows), rows[-1][0] + 1)
PY
}

for language in English German; do
    for screen in 176x220 240x320 480x640; do
        for platform in pocketpc pocketpc-old smartphone; do
            export CHIMELY_SCREEN=$screen CHIMELY_PLATFORM=$platform
            tag=$screen-$platform-$language
            rm -f "$APP/alarms.ini" "$LOG"
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<Settings><Appearance language="%%app_path%%/%s.lng"/></Settings>\n' \
                "$language" > "$APP/settings.ini"
            open_input
            start_chimely
            send "soft 2" "choose 2" "wait 300" "key 39"
            wait_log 5 "Form::do_modal: 3" 3 || fail "$tag: Right in the day view opened no date picker"
            send "wait 300"
            shot "picker-$tag"
            close_program "$tag"
            exec 7>&-
            rm -f "$INPUT"

            read -r left top right bottom <<< "$(calendar_frame "picker-$tag")"
            [ -n "${bottom:-}" ] || { fault "$tag: no calendar frame on the screen"; continue; }
            read -r x y w h _ <<< "$(control_rect FormCalendar calendar)"
            [ "$left" -ge "$x" ] && [ "$top" -ge "$y" ] && [ "$right" -le $((x + w)) ] && [ "$bottom" -le $((y + h)) ] ||
                fault "$tag: the calendar spans ($left, $top)-($right, $bottom), outside its room ($x, $y)-($((x + w)), $((y + h)))"
            [ "$platform" = smartphone ] && continue
            for button in btnOk btnCancel; do
                read -r x y w h _ <<< "$(control_rect FormCalendar "$button")"
                [ "$bottom" -le "$y" ] || fault "$tag: the calendar reaches down to $bottom, over $button from $y"
            done
        done
    done
done
keep_shots date-picker
passed
