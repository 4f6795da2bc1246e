#!/bin/bash
# The schedule through the main menu, in each screen size and profile: the day, week and month
# views of a weekly alarm and a once alarm; the month marks the days with alarms, the selected day
# with alarms and today in their cells (judged by pixels). A page shown by a tap on the month, or
# picked from a smartphone's menu, takes the next key. On a Pocket PC at 240 x 320 one day of
# the weekly alarm is deleted, then the whole series, through the question (alarms.ini gains the
# skipped day, then loses the alarm), and the first day of the week is switched from the week's
# and the month's menu (settings.ini and the layout follow). A once alarm's date in the delete
# question and the week's caption read with one blank between their words, in English and German.
# Usage: chimely-schedule.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
source "$(dirname "$0")/chimely-editor-lib.sh"
export CHIMELY_NOW="2026-03-11 10:00:00"  # a Wednesday
ALARMS='<Alarms>
<Alarm><AlarmType type="dayofweek" additional="2"/><Properties time="7 30" subject="Gym" note=""/><Events attention="true" time="true" pause="false"/><Exeptions/></Alarm>
<Alarm><AlarmType type="once" additional="2026 3 20"/><Properties time="12 0" subject="Lunch" note=""/><Events attention="false" time="true" pause="false"/><Exeptions/></Alarm>
</Alarms>'

# The colours of the skin's cells and rows (R G B).
IVORY="247 243 232" AMBER="242 177 52" CORAL="228 87 46" NIGHT="20 33 61" NAVY="36 64 106"

# pixel SHOT X Y: the screenshot's colour at a device point.
pixel() {
    local width
    width=$("$TOOLS/pngdump" "\\$1.png" "\\$1.rgba" | sed -n 's/.* w=\([0-9]*\) h=[0-9]*$/\1/p')
    od -An -tu1 -j $(( ($3 * width + $2) * 4 )) -N3 "$ROOT/$1.rgba" | tr -s ' ' | sed 's/^ //'
}
# expect SHOT X Y COLOUR WHAT
expect() {
    local got
    got=$(pixel "$1" "$2" "$3")
    [ "$got" = "$4" ] || fault "$1: $5 at ($2, $3) is $got, not $4"
}

# start_profile SCREEN PLATFORM [LANGUAGE]: the program on a fresh alarm list (ALARMS) in English or
# LANGUAGE, the schedule opened from the main menu; end_profile leaves it by Back and ends the program.
start_profile() {
    export CHIMELY_SCREEN=$1 CHIMELY_PLATFORM=$2
    printf '%s\n' "$ALARMS" > "$APP/alarms.ini"
    rm -f "$APP/settings.ini"
    [ -z "${3:-}" ] || printf '<?xml version="1.0" encoding="UTF-8"?>\n<Settings><Appearance language="%%app_path%%/%s.lng"/></Settings>\n' \
        "$3" > "$APP/settings.ini"
    open_input
    start_chimely
    shot started
    send "soft 2" "choose 2"
}
end_profile() {
    send "soft 1" "wait 200"
    hand_over close
    finish "$PID" 10
    [ "$STATUS" -eq 0 ] || fault "$CHIMELY_SCREEN $CHIMELY_PLATFORM: status $STATUS after 'close'"
    exec 7>&-
    rm -f "$INPUT"
}

# cells SHOT SCALE: the month grid's top and row height, found from the cells' grey right and
# bottom rules ("TOP HEIGHT"); cells SHOT SCALE CELL...: for each month cell "COLUMN,ROW" the colour near its left edge and
# the colour inside it, above its number ("R G B|R G B").
shot_size() { "$TOOLS/pngdump" "\\$1.png" "\\$1.rgba" | sed -n 's/.* w=\([0-9]*\) h=\([0-9]*\)$/\1 \2/p'; }
cells() {
    local shot=$1 scale=$2
    shift 2
    python3 - "$ROOT/$shot.rgba" $(shot_size "$shot") "$scale" "$@" <<'PY'
import sys
rgba, w, h, s = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = open(rgba, 'rb').read()
px = lambda x, y: ' '.join(map(str, data[(y * w + x) * 4:(y * w + x) * 4 + 3]))
rule = '214 204 180'
def rules(points):
    found, previous = [], False
    for k, p in points:
        hit = px(*p) == rule
        if hit and not previous:
            found.append([k, k])
        elif hit:
            found[-1][1] = k
        previous = hit
    return found
# A cell ends before its rule and starts after the rule before it (rules are 1 pixel at 1x, 2 at 2x).
rows = rules([(y, (w - 3 * s, y)) for y in range(h)])[:7]
height = rows[1][0] - rows[0][0]
columns = rules([(x, (x, rows[2][0] - height // 2)) for x in range(w)])
width = columns[1][0] - columns[0][0]
start = lambda found, k, size: found[k - 1][1] + 1 if k > 0 else found[0][0] - size + s
if len(sys.argv) == 5:
    print(start(rows, 0, height), height)
for cell in sys.argv[5:]:
    c, r = map(int, cell.split(','))
    left, top = start(columns, c - 1, width), start(rows, r, height)
    print(px(left + s // 2, top + height // 2) + '|' + px(left + 4 * s, top + 3 * s))
PY
}
# word_gaps SHOT X Y W H: the widths of the blank stretches (3 columns or more) between the words of
# the text in that rectangle; ink is whatever differs from the rectangle's commonest colour.
word_gaps() {
    python3 - "$ROOT/$1.rgba" $(shot_size "$1") "${@:2}" <<'PY'
import sys
from collections import Counter
path, w, h, x0, y0, bw, bh = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, 'rb').read()
px = lambda x, y: data[(y * w + x) * 4:(y * w + x) * 4 + 3]
background = Counter(px(x, y) for x in range(x0, x0 + bw) for y in range(y0, y0 + bh)).most_common(1)[0][0]
ink = ''.join('#' if any(sum(abs(a - b) for a, b in zip(px(x, y), background)) > 60 for y in range(y0, y0 + bh))
              else '.' for x in range(x0, x0 + bw))
print(' '.join(str(len(gap)) for gap in ink.strip('.').split('#') if len(gap) >= 3))
PY
}
# expect_words SHOT WHAT X Y W H WORDS: the text there is WORDS words, one blank between each two.
expect_words() {
    local gaps
    gaps=$(word_gaps "$1" "$3" "$4" "$5" "$6")
    python3 -c 'import sys; g = list(map(int, sys.argv[2].split()))
sys.exit(len(g) != int(sys.argv[1]) - 1 or (len(g) > 0 and max(g) - min(g) > 2))' "$7" "$gaps" \
        || fault "$1: $2 has the gaps '$gaps' between its words, not $(( $7 - 1 )) blanks of one width"
}
# expect_cells SHOT SCALE WHAT CELL=EDGE|INSIDE...
expect_cells() {
    local shot=$1 scale=$2 what=$3 spec got
    shift 3
    for spec in "$@"; do
        got=$(cells "$shot" "$scale" "${spec%%=*}")
        [ "$got" = "${spec#*=}" ] || fault "$shot: $what, cell ${spec%%=*} is $got, not ${spec#*=}"
    done
}

# walk SCREEN PLATFORM: the three views and back, judged by the month's cells (11 March, today,
# has the weekly alarm; 18 March, selected by the right key, has it too; 25 March has it; 20
# March has the once alarm; 12 March has none) and by the week's and the day's rows.
walk() {
    local screen=$1 platform=$2 scale=1 wide=240 name
    [ "${screen%x*}" = 480 ] && scale=2
    [ "${screen%x*}" = 176 ] && wide=176
    name="${screen}-${platform}"
    start_profile "$screen" "$platform"
    shot "$name-day"
    if [ "$platform" = smartphone ]; then
        send "soft 2" "choose 6"
        shot "$name-week"
        send "soft 2" "choose 5"
    else
        # The strip's captions "Day", "Week", "Month" from the left.
        if [ "$wide" = 176 ]; then send "tap 48 36"; else send "tap $(( 68 * scale )) $(( 38 * scale ))"; fi
        shot "$name-week"
        if [ "$wide" = 176 ]; then send "tap 92 36"; else send "tap $(( 125 * scale )) $(( 38 * scale ))"; fi
    fi
    send "key 39"
    shot "$name-month"
    end_profile
    expect_cells "$name-month" "$scale" "the month's marks" \
        "3,2=$NIGHT|$AMBER" "4,2=$AMBER|$CORAL" "5,2=$AMBER|$AMBER" "4,4=$AMBER|$AMBER" "3,3=$IVORY|$IVORY"
    # The day and the week share the month's grid top and row height; the week's selected row
    # (Wednesday) is navy, the day's first row holds the weekly alarm's bell at its icon slot.
    local grid top height width
    grid=$(cells "$name-month" "$scale")
    top=${grid%% *} height=$(echo "$grid" | cut -d' ' -f2)
    width=$(( wide * scale ))
    expect "$name-week" $(( width - 20 * scale )) $(( top + 2 * height + 3 * scale )) "$NAVY" "the week's Wednesday"
    expect "$name-week" $(( width - 20 * scale )) $(( top + 3 * height + 3 * scale )) "$IVORY" "the week's Thursday"
    local row=$(( (wide == 240 ? 26 : 20) * scale ))
    local bell=$(( width - 36 * scale - 10 + 2 + 6 * scale ))
    expect "$name-day" "$bell" $(( top + row / 2 )) "$CORAL" "the day's bell"
    expect "$name-day" "$bell" $(( top + row + row / 2 )) "$IVORY" "the day's second row"
}

for profile in "240x320 pocketpc" "240x320 pocketpc-old" "176x220 pocketpc" "480x640 pocketpc" \
               "176x220 smartphone" "240x320 smartphone"; do
    walk $profile
done

# A tap on 18 March of the month (column 4, row 2 with Monday first) opens the day page, which
# takes the next key: the first Down selects its first row.
start_profile 240x320 pocketpc
send "tap 125 38" "tap 155 150" "key 40"
shot month-tap-down
end_profile
expect month-tap-down 150 87 "$NAVY" "the first row after a tap on the month and one Down key"

# On a smartphone the pages are picked from the Menu key's list (the day page's ends in Day, Week,
# Month at 5 to 7, the month page's at 3 to 5), and each page picked there takes the next key: the
# month's first Right selects 18 March, the day page's first Down then selects its first row.
for screen in "176x220 100 49" "240x320 150 64"; do
    read -r size x y <<< "$screen"
    start_profile "$size" smartphone
    send "soft 2" "choose 7" "key 39"
    shot "menu-month-right-$size"
    send "soft 2" "choose 3" "key 40"
    shot "menu-day-down-$size"
    end_profile
    expect_cells "menu-month-right-$size" 1 "18 March after Month from the menu and one Right key" "4,2=$AMBER|$CORAL"
    expect "menu-day-down-$size" "$x" "$y" "$NAVY" "the first row after Day from the menu and one Down key"
done

# Deleting on a Pocket PC at 240 x 320: the grid starts at y 74, day rows are 26 high, the
# question's buttons Yes, No and Cancel sit at y 272.
start_profile 240x320 pocketpc
send "tap 100 87" "soft 2" "choose 4"
shot question
send "tap 120 272"
wait_until 5 grep -qs '<Exeption[^>]*additional="2026 3 11"' "$APP/alarms.ini" \
    || fault "one day deleted: alarms.ini is $(tr -d '\n' < "$APP/alarms.ini")"
grep -q 'subject="Gym"' "$APP/alarms.ini" || fault "one day deleted the whole series"
shot skipped
expect skipped 224 87 "$IVORY" "the day after deleting its alarm, no bell"
# 18 March from the month (column 4, row 2 with Monday first), its alarm, the whole series.
send "tap 125 38" "tap 155 150" "tap 100 87" "soft 2" "choose 4" "tap 40 272"
wait_until 5 bash -c "! grep -q 'subject=\"Gym\"' \"$APP/alarms.ini\"" \
    || fault "the series deleted: alarms.ini is $(tr -d '\n' < "$APP/alarms.ini")"
grep -q 'subject="Lunch"' "$APP/alarms.ini" || fault "deleting the series took the other alarm"

# The first day from the week's menu, then from the month's: 18 March (selected) is in row 3
# with Sunday first and in column 4, row 2 with Monday first.
send "tap 68 38" "soft 2" "choose 2" "choose 1"
wait_until 5 grep -qs 'startday="false"' "$APP/settings.ini" || fault "Sunday first: settings.ini $(cat "$APP/settings.ini")"
shot sunday-week
expect sunday-week 220 $(( 74 + 3 * 31 + 3 )) "$NAVY" "Wednesday in row 3 with Sunday first"
send "tap 125 38"
shot sunday-month
expect_cells sunday-month 1 "Sunday first" "3,3=$CORAL|$CORAL" "1,0=$IVORY|$IVORY"
send "soft 2" "choose 2" "choose 2"
wait_until 5 grep -qs 'startday="true"' "$APP/settings.ini" || fault "Monday first: settings.ini $(cat "$APP/settings.ini")"
shot monday-month
expect_cells monday-month 1 "Monday first" "4,2=$CORAL|$CORAL" "4,4=$AMBER|$AMBER"
end_profile
# A once alarm on 28 September 2026, in each language at 240 x 320: the day page lists it, the
# question about deleting it gives its date as "28 Sep 2026", and the week's caption reads
# "28 Sep - 4 Oct" ("Okt" in German). Judged by the blank columns between the words of each text
# (the kept screenshots, e2e-shots/schedule/ of the build, show them).
ALARMS='<Alarms>
<Alarm><AlarmType type="once" additional="2026 9 28"/><Properties time="12 0" subject="Lunch" note=""/><Events attention="false" time="true" pause="false"/><Exeptions/></Alarm>
</Alarms>'
export CHIMELY_NOW="2026-09-28 10:00:00"  # a Monday
for language in English German; do
    start_profile 240x320 pocketpc "$language"
    shot "once-day-$language"
    send "tap 100 87" "soft 2" "choose 4"
    shot "once-question-$language"
    send "tap 120 272" "tap 68 38"
    shot "once-week-$language"
    end_profile
    expect_words "once-question-$language" "the once date" 70 118 166 20 3
    expect_words "once-week-$language" "the week's caption" 24 52 192 18 5
done
keep_shots schedule
passed
