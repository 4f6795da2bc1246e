#!/bin/bash
# A skin made before the ringing form's subject had a frame of its own ("frmSubject"), as a user's
# own skin or any skin compiled earlier is: the shipped skin's sources with that frame taken out,
# its font and colour back on the card, compiled by skinc. An alarm rings on it through the
# wake-up service with all its sounds, the subject drawn on the card, and the program runs on (no
# fatal report, no status 70); dismiss moves on to tomorrow, and "close" ends it with status 0.
# Usage: chimely-older-skin.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
SOURCE="$(dirname "$0")/../../data/skins/Default"

mkdir -p "$ROOT/src"
cp "$SOURCE"/*.xml "$ROOT/src/"
python3 - "$ROOT/src/FormEvent.xml" <<'PY' || fail "cannot take the subject's frame out of the skin"
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
for form in tree.getroot().iter("form"):
    frame = form.find("control[@name='frmSubject']")
    card = form.find("control[@name='frmMessage']")
    # The card draws the subject in the frame's font and colour, inside its border, as it did.
    card.extend(child for child in frame if child.tag in ("font", "color") or child.get("name") == "BorderMin")
    form.remove(frame)
    form.remove(form.find("create[@name='frmSubject']"))
tree.write(path, encoding="UTF-8", xml_declaration=True)
PY
"$TOOLS/skinc" '\src\skin.xml' '\Program Files\Chimely\skin\Default.skin' '\Program Files\Chimely\skin' > /dev/null ||
    fail "skinc"
CHIMELY_ROOT=/ "$TOOLS/skindump" "$APP/skin/Default.skin" > "$ROOT/dump.xml" || fail "skindump"
grep -q 'frmMessage' "$ROOT/dump.xml" && ! grep -q 'frmSubject' "$ROOT/dump.xml" ||
    fail "the compiled skin is not one without the subject's frame"
# The lint takes it as the program does: nothing is missing, every text fits.
"$TOOLS/chimely-skinlint" '\Program Files\Chimely\skin\Default.skin' FormEvent 240x320 pocketpc \
    '\Program Files\Chimely\English.lng' > "$ROOT/lint" 2>&1 || fail "the lint refuses the skin: $(cat "$ROOT/lint")"

make_note
cat > "$APP/alarms.ini" <<'XML'
<Alarms><Alarm><AlarmType type="everyday"/><Properties time="8 0" subject="Older skin" note="%app_path%/note.wav"/>
<Events attention="true" time="true" pause="false"/></Alarm></Alarms>
XML
export CHIMELY_AUDIO_DUMP=$DUMP
open_input
export CHIMELY_NOW="2026-03-07 07:59:55"
start_chimely
wait_log 10 "FormMain::on_other_instance_started ='AppRunAtTime'" || fail "the wake-up did not reach the program"
wait_log 5 "FormEvent::form_activate  alarm = '0'" ||
    fail "the alarm did not ring$(running "$PID" || echo "; the program ended: $(tail -2 "$ROOT/program-output.txt")")"
expected=$(ring_sessions 08:00)
settled "$(echo "$expected" | wc -l)" || fault "the ring played $(session_count "$DUMP") sounds"
[ "$(sessions "$DUMP")" = "$expected" ] || fault "the ring played
$(sessions "$DUMP")
expected (chime, the words of 08:00, note)
$expected"
shot older-skin
running "$PID" || fail "the program ended while ringing: $(tail -3 "$ROOT/program-output.txt")"
! grep -q "report_no_control" "$ROOT/program-output.txt" || fault "a fatal report: $(cat "$ROOT/program-output.txt")"

# The subject's ink on the card: dark pixels inside the card's border, a line's worth of them.
read -r x y w h bx by <<< "$(python3 - "$ROOT/dump.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
for form in ET.parse(sys.argv[1]).getroot().iter("form"):
    if form.get("name") == "FormEvent_240P":
        card = form.find("control[@name='frmMessage']")
        p = lambda name: [int(card.find("point[@name='%s']" % name).get(a)) for a in "xy"]
        print(*p("Position"), *p("Size"), *p("BorderMin"))
PY
)"
size=$("$TOOLS/pngdump" "\\older-skin.png" '\older-skin.rgba' | sed -n 's/.* w=\([0-9]*\) h=\([0-9]*\)$/\1 \2/p')
ink=$(python3 - "$ROOT/older-skin.rgba" $size "$x" "$(( y + 26 ))" "$w" "$h" "$bx" "$by" <<'PY'
import sys
path, width, height, x, y, w, h, bx, by = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, "rb").read()
def dark(px, py):
    i = (py * width + px) * 4
    return data[i] + data[i + 1] + data[i + 2] < 300
ink = [(px, py) for py in range(y + by, y + h - by) for px in range(x + bx, x + w - bx) if dark(px, py)]
print(len(ink), len({px for px, _ in ink}))
PY
)
read -r dots columns <<< "$ink"
[ "$dots" -ge 100 ] && [ "$columns" -ge 40 ] || fault "no subject on the card: $dots dark pixels in $columns columns"
[ -n "${CHIMELY_E2E_SHOTS:-}" ] && mkdir -p "$CHIMELY_E2E_SHOTS" && cp "$ROOT/older-skin.png" "$CHIMELY_E2E_SHOTS/"

dismiss_alarm
wait_until 5 eval '[[ $(registered) == "2026-03-08 08:00:00 "* ]]' || fault "registered after the dismissal: $(registered)"
hand_over close
finish "$PID" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
passed
