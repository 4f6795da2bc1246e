#!/bin/bash
# What a person reads on the screens that once showed cut texts, in the whole program on a
# smartphone at 176 x 220 and on a Pocket PC at 240 x 320 and 480 x 640, in English and German:
# the ringing screen's 60-character subject is wrapped inside its card, no line reaching the edges
# of the card's text room (a subject centred on one line was cut there, at both ends), and the
# attention chooser's up entry keeps a visible icon while it is highlighted. The editor and the
# question with Cancel are kept as screenshots beside the others in e2e-shots/layout/ of the build
# (chimely-skinlint measures their texts against their room).
# Usage: chimely-layout.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
source "$(dirname "$0")/chimely-editor-lib.sh"
SUBJECT='Call Anna! (room 4B) & 7:30? Then the plumber about the sink'
[ "${#SUBJECT}" -eq 60 ] || fail "the subject has ${#SUBJECT} characters, not 60"
export CHIMELY_NOW="2026-12-12 08:00:20"
cat > "$ROOT/alarms.ini" <<XML
<Alarms>
<Alarm><AlarmType type="everyday"/><Properties time="8 0" subject="${SUBJECT//&/&amp;}" note=""/><Events attention="false" time="false" pause="true"/><Exeptions/></Alarm>
</Alarms>
XML

# subject_lines SHOT: one line "LEFT RIGHT" per line of the subject's ink, the margins of its ink
# from the two sides of the card's text room (a text cut at a side has no margin there).
subject_lines() {
    python3 - "$ROOT/$1.rgba" $(pixels "$1") $(control_rect FormEvent frmSubject) <<'PY'
import sys
path, width, height, x, y, w, h, bx, by = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, "rb").read()
left, right, top, bottom = x + bx, x + w - bx, y + by, y + h - by
def dark(px, py):
    i = (py * width + px) * 4
    return data[i] + data[i + 1] + data[i + 2] < 450
band = []
for py in range(top, bottom + 1):
    ink = [px for px in range(left, right) if py < bottom and dark(px, py)]
    if ink:
        band += ink
    elif band:
        print(min(band) - left, right - 1 - max(band))
        band = []
PY
}
# up_icon SHOT: the coral pixels at the left end of the highlighted (night-blue) row.
up_icon() {
    python3 - "$ROOT/$1.rgba" $(pixels "$1") <<'PY'
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
def rgb(px, py):
    i = (py * width + px) * 4
    return data[i], data[i + 1], data[i + 2]
band = [py for py in range(height) if sum(rgb(px, py) == (36, 64, 106) for px in range(width)) > width // 2]
coral = sum(1 for py in band for px in range(width // 4) if rgb(px, py)[0] > 180 and rgb(px, py)[1] < 150)
print(coral)
PY
}
# tap_centre FORM CONTROL: a tap on the middle of the control.
tap_centre() {
    local x y w h
    read -r x y w h _ <<< "$(control_rect "$1" "$2")"
    send "tap $((x + w / 2)) $((y + h / 2))"
}

for language in English German; do
    for case in "176x220 smartphone" "240x320 pocketpc" "480x640 pocketpc"; do
        read -r CHIMELY_SCREEN CHIMELY_PLATFORM <<< "$case"
        export CHIMELY_SCREEN CHIMELY_PLATFORM
        tag=$CHIMELY_SCREEN-$CHIMELY_PLATFORM-$language
        cp "$ROOT/alarms.ini" "$APP/alarms.ini"
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<Settings><Appearance language="%%app_path%%/%s.lng"/></Settings>\n' \
            "$language" > "$APP/settings.ini"
        rm -f "$LOG"
        open_input
        start_chimely AppRunAtTime
        wait_log 10 "FormEvent::form_activate  alarm = '0'" || fail "$tag: the alarm did not ring"
        shot "ring-$tag"
        subject_lines "ring-$tag" > "$ROOT/lines"
        [ "$(wc -l < "$ROOT/lines")" -ge 2 ] || fault "$tag: the subject is not wrapped: $(cat "$ROOT/lines")"
        awk '$1 < 2 || $2 < 2 { exit 1 }' "$ROOT/lines" || fault "$tag: a line of the subject reaches a side of its room:
$(cat "$ROOT/lines")"

        # Dismiss (the left soft key of a smartphone), then the chooser, one folder down: its
        # first entry, the way up, is highlighted.
        if [ "$CHIMELY_PLATFORM" = smartphone ]; then send "soft 1"; else tap_centre FormEvent btnClose; fi
        wait_log 5 "FormMain::activate_form_event 4" || fail "$tag: dismiss did not close the ringing screen"
        send "soft 2" "choose 4" "wait 400" "key 40" "key 13" "wait 300"
        shot "chooser-$tag"
        [ "$(up_icon "chooser-$tag")" -ge 10 ] || fault "$tag: the highlighted up entry shows no icon"
        if [ "$CHIMELY_PLATFORM" = smartphone ]; then send "soft 2"; else tap_centre FormAttention btnCancel; fi

        # The editor of a new alarm, left by its Cancel, and the question about deleting the alarm
        # from the schedule's day view (Yes, No and Cancel on a Pocket PC).
        send "wait 300" "soft 2" "choose 1" "wait 500"
        shot "editor-$tag"
        if [ "$CHIMELY_PLATFORM" = smartphone ]; then send "soft 2"; else tap_centre FormAlarm btnCancel; fi
        send "wait 300" "soft 2" "choose 2" "wait 500" "key 36" "soft 2" "choose 4" "wait 500"
        shot "question-$tag"
        close_program "$tag"
        exec 7>&-
        rm -f "$INPUT" "$ROOT"/*.rgba
    done
done
keep_shots layout
passed
