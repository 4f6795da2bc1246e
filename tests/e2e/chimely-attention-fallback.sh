#!/bin/bash
# An attention sound that cannot be played rings as the shipped chime, with one log line: a
# 32-bit PCM WAV (the device plays 8 and 16 bits), an MP3 cut short inside its first frame, and
# an MP3 cut out of the middle of a stream, whose frames all refer to bytes before the cut.
# Usage: chimely-attention-fallback.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
SOUNDS="$ROOT/My Documents"
mkdir -p "$SOUNDS"
sox -n -r 22050 -c 1 -b 32 -e signed-integer -t wavpcm "$SOUNDS/wide.wav" synth 1.0 sine 440 ||
    fail "sox cannot make a 32-bit WAV"
sox -n -r 22050 -c 1 -b 16 "$ROOT/tone.wav" synth 2.0 sine 440 || fail "sox cannot make the tone"
"$TOOLS/chimely-audio" encode '\tone.wav' '\tone.mp3' > /dev/null || fail "the tone does not encode"
head -c 100 "$ROOT/tone.mp3" > "$SOUNDS/short.mp3"
# Three frames from the middle (MPEG-2 layer III frames begin with FF F3), and the header of the
# next: each refers to 255 bytes before it, more than the frames before it in the cut hold.
python3 - "$ROOT/tone.mp3" "$SOUNDS/middle.mp3" <<'EOF' || fail "no frames to cut"
import sys
data = open(sys.argv[1], "rb").read()
starts = [i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] == 0xF3]
open(sys.argv[2], "wb").write(data[starts[15]:starts[18] + 4])
EOF
"$TOOLS/chimely-audio" info '\My Documents\middle.mp3' | grep -q '^format=mp3 ' || fail "the cut MP3 opens no chain"
"$TOOLS/chimely-audio" info '\My Documents\wide.wav' | grep -q '^format=PCM .*bits=32 ' || fail "the 32-bit WAV opens no chain"

echo '<Alarms><Alarm><AlarmType type="everyday"/><Properties time="8 0" subject="Ring" note=""/>
<Events attention="true" time="false" pause="true"/></Alarm></Alarms>' > "$APP/alarms.ini"
export CHIMELY_AUDIO_DUMP=$DUMP CHIMELY_NOW="2026-03-07 08:00:30"
open_input
chime=$(wav_format "$APP/sounds/chime.wav")
for sound in wide.wav short.mp3 middle.mp3; do
    printf '<Settings><Preference attention="\\My Documents\\%s"/></Settings>\n' "$sound" > "$APP/settings.ini"
    rm -f "$LOG" "$DUMP"/*
    start_chimely AppRunAtTime
    wait_log 5 "FormEvent::form_activate  alarm = '0'" || fail "the alarm with $sound did not ring"
    settled 1 && [ "$(sessions "$DUMP")" = "$chime" ] ||
        fault "with $sound the alarm played '$(sessions "$DUMP" | tr '\n' ';')', not the chime ($chime)"
    [ "$(log_count "} cannot be played; the chime plays instead")" -eq 1 ] ||
        fault "with $sound the log says: $(log_text | grep 'cannot be played')"
    dismiss_alarm
    hand_over close
    finish "$PID" 5
    [ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close' with $sound"
done
passed
