#!/bin/bash
# Return and Escape in the drawn dialogs of the whole program, on a Pocket PC at 240 x 320 and on a
# smartphone at 176 x 220 (where Escape is the Back key), through the schedule's day view: in the
# date picker Escape leaves the date and Return takes the one picked in the calendar; in the
# question about a once alarm (Yes and No) Escape does nothing and Return answers Yes; in the
# question about a series Escape answers Cancel. alarms.ini and the day shown tell which answer
# came. The keys are input lines, or with "typed" keys typed by xdotool on the SDL window of a
# virtual X display (the taps and soft keys stay input lines).
# Usage: chimely-dialog-keys.sh DEVICE-TREE TOOLS-DIR [typed]
MODE=${3:-lines}
source "$(dirname "$0")/virtual-display.sh"
[ "$MODE" != typed ] || on_virtual_display 640x480x24 xdotool -- "$@"
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
export CHIMELY_NOW="2026-03-11 10:00:00"  # a Wednesday
if [ "$MODE" = typed ]; then
    export CHIMELY_VIDEO=sdl CHIMELY_ZOOM=1
    # The program's sockets and locks in a folder of this root alone.
    export XDG_RUNTIME_DIR=$ROOT/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
ALARMS='<Alarms>
<Alarm><AlarmType type="everyday"/><Properties time="7 30" subject="Gym" note=""/><Events attention="false" time="true" pause="false"/><Exeptions/></Alarm>
<Alarm><AlarmType type="once" additional="2026 3 13"/><Properties time="12 0" subject="Lunch" note=""/><Events attention="false" time="true" pause="false"/><Exeptions/></Alarm>
</Alarms>'

# press KEY...: keys by their X names, as input lines or typed on the window.
press() {
    local key
    for key; do
        if [ "$MODE" = typed ]; then
            xdotool key "$key"
        else
            case $key in
                Right) send "key 39" ;; Return) send "key 13" ;; Escape) send "key 27" ;;
                *) fail "no virtual key for $key" ;;
            esac
        fi
    done
}
# opened_by WHAT ACTION...: the action opens a form whose loop is ready for keys; closed_by WHAT
# ACTION...: the action closes one. A form that never comes, or never goes, ends the run.
# logged_after LINE VERB WHAT ACTION...: the action adds one more LINE to the log.
logged_after() {
    local line=$1 verb=$2 what=$3 count
    count=$(( $(log_count "$line") + 1 ))
    shift 3
    "$@"
    wait_log 5 "$line" "$count" || fail "$TAG: $what $verb no form"
}
opened_by() { logged_after ' Form::do_modal: 3' opened "$@"; }
closed_by() { logged_after ' WM_CLOSE received' closed "$@"; }
has_lunch() { grep -q 'subject="Lunch"' "$APP/alarms.ini"; }
no_lunch() { ! has_lunch; }

for profile in "240x320 pocketpc" "176x220 smartphone"; do
    read -r CHIMELY_SCREEN CHIMELY_PLATFORM <<< "$profile"
    export CHIMELY_SCREEN CHIMELY_PLATFORM
    TAG="$MODE $CHIMELY_SCREEN $CHIMELY_PLATFORM"
    printf '%s\n' "$ALARMS" > "$APP/alarms.ini"
    rm -f "$APP/settings.ini" "$LOG"
    open_input
    start_chimely
    shot started
    if [ "$MODE" = typed ]; then
        wait_for_window started
        xdotool windowfocus --sync "$WINDOW" || fail "the window takes no keyboard focus"
    fi
    opened_by "the schedule" send "soft 2" "choose 2"

    # The picker opens on the 11th; three days on and Escape leave it there, two days on and Return
    # take the 13th, where Lunch is the second row (after three days on taken, the 16th).
    opened_by "Right in the day view" press Right
    press Right Right Right
    closed_by "Escape in the date picker" press Escape
    opened_by "Right in the day view" press Right
    press Right Right
    closed_by "Return in the date picker" press Return

    # Deleting Lunch asks without Cancel: Escape leaves the question, Return answers Yes. (After
    # Escape as No or as no answer, Return would open the editor from the day view.)
    send "key 36" "key 40"
    opened_by "deleting the once alarm" send "soft 2" "choose 4"
    closed_by "Return in the question" press Escape Return
    wait_until 5 no_lunch || fault "$TAG: Lunch was not deleted by Escape, then Return: $(tr -d '\n' < "$APP/alarms.ini")"

    # Deleting Gym asks with Cancel: Escape answers it and leaves the alarm file as it was. The
    # picker opened after it shows that the day view has handled the answer.
    cp "$APP/alarms.ini" "$ROOT/alarms.before"
    send "key 36"
    opened_by "deleting the series" send "soft 2" "choose 4"
    closed_by "Escape in the question with Cancel" press Escape
    opened_by "Right in the day view" press Right
    closed_by "Escape in the date picker" press Escape
    cmp -s "$ROOT/alarms.before" "$APP/alarms.ini" || fault "$TAG: Escape in the question changed $(tr -d '\n' < "$APP/alarms.ini")"

    close_program "$TAG"
    exec 7>&-
    rm -f "$INPUT"
done
passed
