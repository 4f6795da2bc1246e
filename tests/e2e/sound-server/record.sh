#!/usr/bin/env bash
# A recording from the server's default source (its sink's monitor) while a tone plays into the
# sink: the file holds the seconds asked for, within one recorder buffer, and the tone.
# PipeWire's pulse layer on a busy machine delivers less than real time to any client, so there
# parec records the same source for the same two seconds beside the program, and the program may
# fall short of what parec got by one recorder buffer, and miss the tone 0.1 s longer than parec.
# Usage: record.sh STATE CHIMELY-AUDIO
source "$(dirname "$0")/sound-lib.sh" "$1"
cd "$ROOT"
sox -n -r 44100 -c 2 -b 16 tone.wav synth 6 sine 440 vol 0.5
paplay tone.wav &
player=$!
sleep 0.5
baseline=
if [ "$CHIMELY_SOUND_SERVER" = pipewire ]; then
    parec --latency-msec=10 --format=s16le --rate=22050 --channels=1 > parec.raw &
    baseline=$!
    # As the program's own two seconds, counted from its start.
    (sleep 2 && kill "$baseline") &
fi
timeout 20 "$2" record '\mic.wav' PCM 2 || fail "record failed or hung ($?)"
[ -z "$baseline" ] || wait "$baseline" 2> /dev/null || true
kill "$player" 2> /dev/null || true
wait "$player" 2> /dev/null || true
# quiet FILE LENGTH: the seconds of FILE without the tone.
quiet() { segments "$1" | awk -v l="$2" '{ heard += $2 - $1 } END { q = l - heard; printf "%.3f", (q > 0 ? q : 0) }'; }
length=$(soxi -D mic.wav)
freq=$(sox mic.wav -n stat 2>&1 | awk '/Rough/ { print $3 }')
missed=$(quiet mic.wav "$length")
echo "recorded ${length} s of 2 (error $(awk -v l="$length" 'BEGIN { printf "%+.3f", l - 2 }') s), ${freq} Hz, ${missed} s without the tone"
# One buffer is 5000 frames at 22050 Hz.
buffer=$(awk 'BEGIN { print 5000 / 22050 }')
expected=2
most_missed=0.1
if [ -n "$baseline" ]; then
    sox -t raw -r 22050 -e signed -b 16 -c 1 parec.raw parec.wav
    base_length=$(soxi -D parec.wav)
    base_missed=$(quiet parec.wav "$base_length")
    echo "parec beside it recorded ${base_length} s in its 2 s, ${base_missed} s without the tone"
    expected=$(awk -v p="$base_length" 'BEGIN { print (p < 2 ? p : 2) }')
    most_missed=$(awk -v p="$base_missed" 'BEGIN { print p + 0.1 }')
fi
awk -v l="$length" -v e="$expected" -v b="$buffer" 'BEGIN { exit !(l > e - b && l < 2 + b) }' ||
    fail "recorded $length s in 2 s, against from $expected s${baseline:+ (what parec recorded beside it)} less one recorder buffer ($buffer s) to 2 s plus one buffer"
[ "$freq" -ge 430 ] && [ "$freq" -le 450 ] || fail "the tone is at $freq Hz, against 430..450 Hz"
awk -v q="$missed" -v m="$most_missed" 'BEGIN { exit !(q < m) }' ||
    fail "$missed s of the recording miss the tone, against less than $most_missed s${baseline:+ (parec beside it: $base_missed s, and 0.1 s)}"
echo ok
