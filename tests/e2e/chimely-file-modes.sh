#!/bin/bash
# A save keeps the mode of the file it replaces: a private alarms.ini (0600), and the registry
# value written at every start, stay private through a start and "close". An alarm list the user
# made read-only (0444, kept elsewhere behind a link) is not replaced: the program says that the
# alarms were not saved, as for any save that fails, and the file and the link stay as they were.
# Usage: chimely-file-modes.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
export CHIMELY_NOW="2026-03-07 10:00:00"
LANGUAGE_VALUE=$ROOT/windows/registry/HKEY_LOCAL_MACHINE/software/qeva/chimely/=language
# As a user writes it: the program writes it back in its own layout.
echo '<Alarms><Alarm><AlarmType type="everyday"/><Properties time="7 0" subject="Private"/></Alarm></Alarms>' \
    > "$ROOT/by-hand.ini"

mode_of() { stat -c %a "$1"; }

cp "$ROOT/by-hand.ini" "$APP/alarms.ini"
chmod 0600 "$APP/alarms.ini"
round_trip
[ -f "$LANGUAGE_VALUE" ] || fail "no registry value Language at $LANGUAGE_VALUE"
grep -q '^<?xml.*subject="Private"' <(tr -d '\n' < "$APP/alarms.ini") || fault "alarms.ini was not written back"
[ "$(mode_of "$APP/alarms.ini")" = 600 ] || fault "a private alarms.ini is $(mode_of "$APP/alarms.ini") after a save"
chmod 0600 "$LANGUAGE_VALUE"
round_trip
[ "$(mode_of "$LANGUAGE_VALUE")" = 600 ] || fault "a private registry value is $(mode_of "$LANGUAGE_VALUE") after a write"

# Read-only, in another folder behind a link.
KEPT="$ROOT/My Documents/alarms.ini"
mkdir -p "$ROOT/My Documents"
cp "$ROOT/by-hand.ini" "$KEPT"
chmod 0444 "$KEPT"
ln -sf "../../My Documents/alarms.ini" "$APP/alarms.ini"
rm -f "$LOG"
round_trip
cmp -s "$ROOT/by-hand.ini" "$KEPT" || fault "the read-only alarms.ini was changed: $(cat "$KEPT")"
[ "$(mode_of "$KEPT")" = 444 ] || fault "the read-only alarms.ini is $(mode_of "$KEPT")"
[ -L "$APP/alarms.ini" ] || fault "the link to the read-only alarms.ini was replaced"
log_has "alarms.ini is not saved (error 5)" ||
    fault "the failed save was not told; the log ends: $(log_text | tail -5)"
[ "$(ls -A "$ROOT/My Documents")" = alarms.ini ] || fault "left beside it: $(ls -A "$ROOT/My Documents")"
passed
