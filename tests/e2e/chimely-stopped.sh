#!/bin/bash
# A running Chimely that is stopped (kill -STOP) answers nothing, yet it lives: a start never runs
# beside it. Bellcue.exe with no argument, with AppRunAtTime and with "close" each give up within
# a few seconds with status 75, one line on standard error and one log line, and no main loop of
# their own. After kill -CONT the instance takes "close". After kill -9 nothing blocks: the next
# start is the first.
# Usage: chimely-stopped.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
export CHIMELY_NOW="2026-03-07 10:00:00"
WAKE_LOG="$APP/Bellcue.exe.txt"
wake_log_count() { LOG=$WAKE_LOG log_count "$1"; }
heard() { log_count "FormMain::on_other_instance_started ='$1'"; }

printf '<?xml version="1.0" encoding="UTF-8"?>\n<Alarms>\n<Alarm><AlarmType type="everyday"/><Properties time="23 0" subject="Late" note=""/></Alarm>\n</Alarms>\n' \
    > "$APP/alarms.ini"
start_chimely
wait_until 5 test -f "$STATE" || fail "the first instance did not start"
wait_log 3 "Form::do_modal: 3" || fail "the first instance's main loop is not in the log"
first=$PID
before=$(stat -c '%i %Y %s' "$APP/alarms.ini")

kill -STOP "$first"
for text in "" AppRunAtTime close; do
    started=$(date +%s%N)
    status=0
    timeout $(( 20 * patience )) "$WAKE_PROGRAM" $text > "$ROOT/stdout.txt" 2> "$ROOT/stderr.txt" || status=$?
    waited=$(( ($(date +%s%N) - started) / 1000000 ))
    echo "'$text' to the stopped program: status $status after $waited ms: $(cat "$ROOT/stderr.txt")"
    [ "$status" -eq 75 ] || fault "'$text' to the stopped program ended with status $status"
    # Five seconds of waiting, and time for a start on a loaded machine.
    [ "$waited" -lt $(( 5000 + 1000 * patience )) ] || fault "'$text' took $waited ms to give up"
    [ "$(wc -l < "$ROOT/stderr.txt")" -eq 1 ] || fault "'$text': not one line on standard error"
    said="Chimely: the running program does not answer (it is stopped or hung)"
    [ -n "$text" ] && said+=", so \"$text\" reached nobody"
    grep -qxF "$said; this start gives up after 5 s" "$ROOT/stderr.txt" ||
        fault "'$text': standard error does not say that nobody took it"
    [ "$(wake_log_count 'gave up: the running program does not answer')" -eq 1 ] ||
        fault "'$text': the log does not say once that the start gave up"
    [ "$(wake_log_count 'Form::do_modal')" -eq 0 ] || fault "'$text' ran a main loop of its own"
    [ "$(programs_of_root)" = "$first" ] || fault "'$text': programs running: $(programs_of_root), expected $first"
done
[ "$(stat -c '%i %Y %s' "$APP/alarms.ini")" = "$before" ] || fault "a start beside the stopped program touched alarms.ini"

# Running again, the instance is as it was: it takes "close" and saves on its way out.
kill -CONT "$first"
hand_over close
wait_log 3 "FormMain::on_other_instance_started ='close'" || fault "'close' did not arrive after kill -CONT"
finish "$first" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
[ "$(heard AppRunAtTime)" -eq 0 ] && [ "$(heard close)" -eq 1 ] ||
    fault "a start that gave up still reached the instance"

# kill -9 leaves its socket behind, but nothing lives: the next start is the first.
rm -f "$STATE"
start_chimely
wait_until 5 test -f "$STATE" || fail "the second instance did not start"
kill -KILL "$PID"
finish "$PID" 3
rm -f "$STATE"
started=$(date +%s%N)
start_chimely
wait_until 5 test -f "$STATE" || fail "after kill -9 the next start did not become the first"
echo "after kill -9 the next start was up after $(( ($(date +%s%N) - started) / 1000000 )) ms"
wait_log 3 "Form::do_modal: 3" || fault "after kill -9 the next start ran no main loop"
hand_over AppRunAtTime
wait_log 3 "FormMain::on_other_instance_started ='AppRunAtTime'" || fault "after kill -9 no hand-over arrives"
hand_over close
finish "$PID" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
passed
