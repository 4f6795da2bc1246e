#!/bin/bash
# A snooze survives a restart. Two alarms are missed at a start: "Ring" is snoozed for 10 minutes,
# "Tea" for 15, and the program is closed. Started again shortly before the first snooze (the
# machine was off meanwhile, and the wake-up service started afresh), the program registers that
# snooze again, not tomorrow's alarm, and Ring rings then with its sound; its dismissal moves the
# registration to Tea's snooze, and an edit of Tea drops that one too. A damaged snooze file is
# kept aside whole as snooze.ini.bad with one log line at the next start, which registers Tea at
# its new time and rings nothing.
# Usage: chimely-snooze-restart.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
source "$(dirname "$0")/chimely-editor-lib.sh"
SNOOZES="$APP/snooze.ini"
alarm() { # HOUR MINUTE SUBJECT
    echo "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"$1 $2\" subject=\"$3\" note=\"\"/>"
    echo '<Events attention="true" time="false" pause="true"/></Alarm>'
}
{ echo '<Alarms>'; alarm 8 0 Ring; alarm 7 59 Tea; echo '</Alarms>'; } > "$APP/alarms.ini"
export CHIMELY_AUDIO_DUMP=$DUMP
open_input
chime=$(wav_format "$APP/sounds/chime.wav")
# The ringing form's soft key menu: 10 minutes is its second entry, 15 minutes its third.
snooze_for() { send "soft 2" "choose $1" "wait 300"; }
registered_time() { registered | cut -c1-19; }
registered_at() { [ "$(registered_time)" = "$1" ]; }
# snoozed SUBJECTS: the snooze file holds the snoozes of these subjects, in time order.
snoozed() { [ "$(grep -o 'subject="[^"]*"' "$SNOOZES" 2>/dev/null | tr '\n' ' ')" = "$1" ]; }
# snooze_time SUBJECT: that snooze's time in the file, as CHIMELY_NOW takes it.
snooze_time() {
    sed -n "s/.*time=\"\([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9:]*\) \([0-9]*\) \([0-9]*\)\".*subject=\"$1\".*/\1-\2-\3 \4:\5:\6/p" "$SNOOZES"
}
# seconds_before TIME N: the local time N seconds before TIME, as CHIMELY_NOW takes it.
seconds_before() { date -d "@$(( $(date -d "$1" +%s) - $2 ))" '+%Y-%m-%d %H:%M:%S'; }
restart() { # NOW: the program started anew at NOW with a fresh log
    restart_service
    rm -f "$LOG" "$STATE" "$DUMP"/*
    export CHIMELY_NOW=$1
    start_chimely
    wait_until 5 test -f "$STATE" || fail "the program did not start at $1"
}

# Both alarms are missed at 08:00:30: Ring, the later, rings first.
export CHIMELY_NOW="2026-03-07 08:00:30"
start_chimely AppRunAtTime
wait_log 5 "FormEvent::form_activate  alarm = '0'" || fail "Ring did not ring"
snooze_for 2
wait_log 5 "FormEvent::form_activate  alarm = '1'" || fail "Tea was not shown after Ring's snooze"
snooze_for 3
wait_until 5 snoozed 'subject="Ring" subject="Tea" ' || fail "snooze file after the snoozes: $(cat "$SNOOZES" 2>&1)"
ring_at=$(snooze_time Ring) tea_at=$(snooze_time Tea)
[[ $ring_at =~ ^2026-03-07\ 08:10:[0-5][0-9]$ && $tea_at =~ ^2026-03-07\ 08:15:[0-5][0-9]$ ]] ||
    fail "snooze file after the snoozes: $(cat "$SNOOZES" 2>&1)"
wait_until 5 registered_at "$ring_at" || fault "registered after the snoozes: $(registered), expected $ring_at"
hand_over close
finish "$PID" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
registered_at "$ring_at" || fault "registered after 'close': $(registered)"

# Started again 3 seconds before Ring's snooze: the snooze is registered again and rings.
restart "$(seconds_before "$ring_at" 3)"
wait_until 5 registered_at "$ring_at" || fault "registered after the restart: $(registered), expected $ring_at"
wait_log 10 "FormEvent::form_activate  alarm = '0'" || fail "Ring's snooze did not ring after the restart"
log_has "FormMain::on_other_instance_started ='AppRunAtTime'" || fault "Ring's snooze rang without a wake-up"
settled 1 && [ "$(sessions "$DUMP")" = "$chime" ] || fault "the snooze played $(sessions "$DUMP" | tr '\n' ';'), not the chime"

# The dismissal drops Ring's snooze; Tea's snooze is next.
dismiss_alarm
wait_until 5 registered_at "$tea_at" || fault "registered after the dismissal: $(registered), expected $tea_at"
wait_until 5 snoozed 'subject="Tea" ' || fault "snooze file after the dismissal: $(cat "$SNOOZES" 2>&1)"

# An edit of Tea (an hour later, the whole series) drops its snooze: its new time, 08:59, is next.
send "soft 2" "choose 2" "wait 400" "key 36" "soft 2" "choose 3" "wait 400"
send "tap $HOUR_UP_X $FIELD_Y" "wait 100" "tap $OK_X $OK_Y" "wait 400" "tap $YES_X $ASK_Y" "wait 400"
wait_until 5 grep -q 'time="8 59" subject="Tea"' "$APP/alarms.ini" || fail "Tea was not edited: $(tr -d '\n' < "$APP/alarms.ini")"
wait_until 5 test ! -e "$SNOOZES" || fault "snooze file after the edit: $(cat "$SNOOZES" 2>&1)"
wait_until 5 registered_at "2026-03-07 08:59:00" || fault "registered after the edit: $(registered)"
send "soft 1" "wait 300"
hand_over close
finish "$PID" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"

# A damaged snooze file: kept aside as it was with one log line, the start goes on, Tea at its new
# time is registered and nothing rings at the time of Tea's dropped snooze.
echo '<Snoozes><Snooze time="2026 03 07 08' > "$SNOOZES"
cp "$SNOOZES" "$ROOT/damaged"
restart "$(seconds_before "$tea_at" 3)"
wait_until 5 registered_at "2026-03-07 08:59:00" || fault "registered with a damaged snooze file: $(registered)"
[ "$(log_count "snooze file")" -eq 1 ] || fault "the damaged snooze file was logged $(log_count "snooze file") times"
log_has "is damaged: it holds no snooze list; kept as snooze.ini.bad" || fault "the damaged snooze file's log line: $(log_text | grep "snooze file")"
cmp -s "$ROOT/damaged" "$SNOOZES.bad" || fault "the damaged snooze file was not kept aside: $(cat "$SNOOZES.bad" 2>&1)"
sleep 4
[ "$(rings)" -eq 0 ] || fault "an alarm rang after the edit dropped its snooze"
hand_over close
finish "$PID" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
passed
