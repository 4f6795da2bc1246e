#!/usr/bin/env bash
# The chime and the spoken time through the server while a CPU hog runs and while the server is
# held up (stopped) for 150 ms at the end of the sound: the sink's monitor hears each sound at its
# recording's length, within 20 ms, with no hole longer than 10 ms, in every run.
# PipeWire's pulse layer, held up, itself cuts or delays some of the sound it holds, for any client
# alike. So there paplay plays the same sounds through the same server and pause in each run, and
# a sound of the program's outside those bounds counts against it only when it is also 10 ms worse
# than the worst of paplay's; the program fails with two such sounds (one is the margin).
# Usage: load.sh STATE CHIMELY-AUDIO DEVICE-TREE E2E-HEARD [RUNS [HOG-WORKERS]]; no hog with 0 workers.
source "$(dirname "$0")/sound-lib.sh" "$1"
audio=$2
heard=$4
runs=${5:-20}
workers=${6:-16}
cp -r "$3/Program Files" "$ROOT/"
cd "$ROOT"
command -v stress-ng > /dev/null || fail "stress-ng is not installed"
# The server that the client talks to is held up, and the listener, its client too, with it. (Holding up
# PipeWire's graph as well tests the graph: its null sink renders the time it missed in a burst, faster
# than its pulse layer feeds it, and its sound has holes that no client can prevent.)
server=$(cat "$1/server")
words="its n7 n15"   # 07:15

HOG=
PAUSER=
finish() {
    [ -n "$PAUSER" ] && kill "$PAUSER" 2> /dev/null
    kill -CONT "$server" 2> /dev/null
    [ -n "$HOG" ] && kill "$HOG" 2> /dev/null && wait "$HOG" 2> /dev/null
    [ -n "$REC_PID" ] && kill "$REC_PID" 2> /dev/null
    cleanup
}
trap finish EXIT

# Each sound as decoded from its file, at the recording's rate, and where its loud part ends.
reference() {
    "$audio" decode "$1" "\\$2.wav" || fail "cannot decode $1"
    sox "$2.wav" -r $RATE -c 1 -b 16 -e signed -t raw "$2.raw"
    segments "$2.wav" | awk 'END { print $2 }' > "$2.end"
}
reference '\Program Files\Chimely\sounds\chime.wav' chime
for word in $words; do
    reference "\\Program Files\\Chimely\\data\\English\\$word.mp3" "$word"
done

# play PLAYER NAME SESSION REFS COMMAND...: records the sink while COMMAND plays; 75 ms before the
# loud end of its SESSION-th sound (by the dump's log of opened sessions) the server stops for
# 150 ms. Prints what was heard of each reference and adds "RUN PLAYER NAME REF LENGTH-ERROR-MS
# HOLE-MS" lines to figures.txt.
play() {
    local player=$1 name=$2 session=$3 refs=$4 at
    shift 4
    local dump=$ROOT/dump.$player.$name
    rm -rf "$dump" && mkdir "$dump"
    at=$(awk -v e="$(cat "${refs##* }.end")" 'BEGIN { print e - 0.075 }')
    record_start "heard-$player-$name.wav"
    (
        until [ "$(cat "$dump/log.txt" 2> /dev/null | grep -c '^open')" -ge "$session" ]; do sleep 0.005; done
        sleep "$at"
        kill -STOP "$server"
        sleep 0.15
        kill -CONT "$server"
    ) &
    PAUSER=$!
    CHIMELY_AUDIO_DUMP=$dump "$@" || fail "$player $name failed or hung ($?)"
    wait "$PAUSER" || true
    PAUSER=
    sleep 0.3
    record_stop
    local files=()
    for ref in $refs; do files+=("$ref.raw"); done
    "$heard" $RATE "heard-$player-$name.wav.raw" "${files[@]}" > "$name.heard" || fail "$player $name: $(cat "$name.heard")"
    paste -d ' ' <(printf '%s\n' $refs) "$name.heard" | awk -v run="$run" -v player="$player" -v name="$name" '
        { d = ($3 - $4) * 1000; printf "run %d %s %s %s: heard %.3f s of %.3f s (%+.0f ms), longest hole %d ms\n", run, player, name, $1, $3, $4, d, $5
          printf "%d %s %s %s %.0f %d\n", run, player, name, $1, d, $5 >> "figures.txt" }'
}

# The server's own client: paplay plays each decoded sound in turn, each session logged as the
# program's device logs its own.
paplay_each() {
    local ref
    for ref; do
        echo "open $ref" >> "$CHIMELY_AUDIO_DUMP/log.txt"
        timeout 30 paplay "$ref.wav" || return
    done
}

if [ "$workers" -gt 0 ]; then
    stress-ng --cpu "$workers" --timeout 600s --quiet &
    HOG=$!
fi
for run in $(seq "$runs"); do
    play chimely chime 1 chime timeout 30 "$audio" play '\Program Files\Chimely\sounds\chime.wav'
    [ "$CHIMELY_SOUND_SERVER" != pipewire ] || play paplay chime 1 chime paplay_each chime
    play chimely speak 3 "$words" timeout 30 "$audio" speak '\Program Files\Chimely\data\English\English.script' 07:15
    [ "$CHIMELY_SOUND_SERVER" != pipewire ] || play paplay speak 3 "$words" paplay_each $words
done
[ -z "$HOG" ] || { kill "$HOG" && wait "$HOG" 2> /dev/null; }
HOG=
for player in $(awk '{ print $2 }' figures.txt | sort -u); do
    awk -v p="$player" '$2 == p { n++; d = $5 < 0 ? -$5 : $5; if (d > worst) worst = d; if ($6 > hole) hole = $6 }
        END { printf "%s: %d sounds in %d runs: the furthest from its recording by %d ms, the longest hole %d ms\n", p, n, '"$runs"', worst, hole }' figures.txt
done
# The program's sounds outside the bounds, and on PipeWire also 10 ms worse than paplay's worst
# (its furthest from the recording, its longest hole); one such sound is the margin there.
awk -v server="$CHIMELY_SOUND_SERVER" '
    function off(d) { return d < 0 ? -d : d }
    { line[NR] = $0 }
    $2 == "paplay" { if (off($5) > base_off) base_off = off($5); if ($6 > base_hole) base_hole = $6 }
    END {
        allowed = 0; off_bound = 20; hole_bound = 10
        if (server == "pipewire") {
            allowed = 1
            if (base_off + 10 > off_bound) off_bound = base_off + 10
            if (base_hole + 10 > hole_bound) hole_bound = base_hole + 10
        }
        for (i = 1; i <= NR; i++) {
            split(line[i], f, " ")
            if (f[2] != "chimely" || (off(f[5]) <= off_bound && f[6] <= hole_bound)) continue
            bad++
            printf "run %d %s (%s): %+d ms from its recording, longest hole %d ms; allowed at most %d ms and %d ms", f[1], f[3], f[4], f[5], f[6], off_bound, hole_bound
            if (server == "pipewire") printf " (paplay through the same server and pause: at worst %d ms and %d ms, plus 10)", base_off, base_hole
            printf "\n"
        }
        if (bad > allowed) { printf "%d of the program'"'"'s sounds beyond the bounds (%d allowed)\n", bad, allowed; exit 1 }
    }' figures.txt > verdict.txt || fail "$(cat verdict.txt)"
cat verdict.txt
echo ok
