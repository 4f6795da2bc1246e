#!/bin/bash
# One program and one wake-up service per root for every start of the user, whatever
# XDG_RUNTIME_DIR says: as a login sets it, unset (su, ssh, cron) or another folder. A wake-up
# service of an earlier release, whose lock lies under XDG_RUNTIME_DIR, is found there and not
# joined by a second one. A start that cannot take the single-instance lock says so on standard
# error and ends with status 75; it never runs beside the program, and "close" ends nothing.
# Usage: chimely-runtime.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
export CHIMELY_NOW="2026-03-07 10:00:00"
heard() { log_count "FormMain::on_other_instance_started ='$1'"; }
status_of_service() { "$TOOLS/chimely-waker" status | head -1; }
login=$ROOT/run-login
other=$ROOT/run-other
mkdir -m 700 "$login" "$other"

printf '<?xml version="1.0" encoding="UTF-8"?>\n<Alarms>\n<Alarm><AlarmType type="everyday"/><Properties time="23 0" subject="Late" note=""/></Alarm>\n</Alarms>\n' \
    > "$APP/alarms.ini"
export XDG_RUNTIME_DIR=$login
start_chimely
wait_until 5 test -f "$STATE" || fail "the first instance did not start"
first=$PID
wait_until 5 has_waker || fail "the first instance started no wake-up service"

# Two more starts, one with the variable unset, one with another folder: both hand over.
( unset XDG_RUNTIME_DIR; hand_over AppRunAtTime )
( export XDG_RUNTIME_DIR=$other; hand_over AppRunAtTime )
wait_log 3 "FormMain::on_other_instance_started ='AppRunAtTime'" 2 || fault "the starts did not both hand over"
[ "$(programs_of_root)" = "$first" ] || fault "programs running: $(programs_of_root), expected $first"
for variable in unset "$other" "$login"; do
    said=$(if [ "$variable" = unset ]; then unset XDG_RUNTIME_DIR; else export XDG_RUNTIME_DIR=$variable; fi
           status_of_service)
    [ "$said" = "service: running" ] || fault "with XDG_RUNTIME_DIR $variable the service reads: $said"
done
[ "$(wakers_of_root | wc -l)" -eq 1 ] || fault "wake-up services: $(wakers_of_root | tr '\n' ' ')"

# A start that cannot take the lock: the root's runtime folder is another user's (as root) or
# closed to its owner.
folder=$(runtime_folder)
[ -d "$folder" ] || fail "no runtime folder $folder"
if [ "$(id -u)" = 0 ]; then chown 65534 "$folder"; else chmod 000 "$folder"; fi
for text in close ""; do
    status=0
    timeout $(( 10 * patience )) "$PROGRAM" $text > /dev/null 2> "$ROOT/stderr.txt" || status=$?
    echo "'$text' without a usable runtime folder: status $status: $(cat "$ROOT/stderr.txt")"
    [ "$status" -eq 75 ] || fault "'$text' without the lock ended with status $status"
    grep -q "^Chimely: the single-instance lock cannot be taken (.*); this start gives up$" "$ROOT/stderr.txt" ||
        fault "'$text' did not say that it cannot take the lock"
    [ "$(programs_of_root)" = "$first" ] || fault "'$text': programs running: $(programs_of_root), expected $first"
done
if [ "$(id -u)" = 0 ]; then chown 0 "$folder"; else chmod 700 "$folder"; fi
hand_over close
finish "$first" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
[ "$(heard close)" -eq 1 ] || fault "'close' heard $(heard close) times"

# An earlier release's service holds its lock under the login's XDG_RUNTIME_DIR.
restart_service
legacy="$login/chimely/$(basename "$folder")"
mkdir -p -m 700 "$login/chimely" "$legacy"
python3 -c 'import fcntl, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)' "$legacy/waker.lock" "$ROOT/held" &
old_service=$!
wait_until 5 test -f "$ROOT/held" || fail "the stand-in for an earlier service did not take its lock"
[ "$(status_of_service)" = "service: running" ] || fault "the earlier release's service is not seen: $(status_of_service)"
"$TOOLS/chimely-waker" register '\Program Files\Chimely\Bellcue.exe' "2026-03-07 23:00:00"
sleep 1
no_waker || fault "a second service started beside the earlier release's: $(wakers_of_root | tr '\n' ' ')"
kill "$old_service"
wait "$old_service" 2> /dev/null || true
passed
