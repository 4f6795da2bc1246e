#!/usr/bin/env bash
# Starts a private sound server for the tests that play and record through ALSA's default device,
# as a desktop has it: ALSA's pulse plugin in front of a server whose only sink is a null sink.
# Usage: start.sh STATE [pulseaudio|pipewire]. STATE receives "env" (what the tests export), "pid",
# "server" (the process id of the server that the clients talk to) and "dir"; or "skip" with the
# reason when no server can be started here.
set -euo pipefail
state=$1
kind=${2:-pulseaudio}
# A server that an interrupted run left behind goes first.
"$(dirname "$0")/stop.sh" "$state"
mkdir -p "$state"

skip() { echo "$*" > "$state/skip"; echo "sound server unavailable: $*"; exit 0; }

case $kind in
pulseaudio) need="pulseaudio pactl parec" ;;
pipewire) need="pipewire pipewire-pulse wireplumber pw-metadata pactl parec" ;;
*) echo "unknown sound server $kind" >&2; exit 2 ;;
esac
for tool in $need; do
    command -v "$tool" > /dev/null || skip "$tool is not installed"
done
[ -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so ] ||
    ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so > /dev/null 2>&1 ||
    skip "ALSA's pulse plugin (libasound2-plugins) is not installed"

# A short path: the server's socket must fit a Unix socket address.
dir=$(mktemp -d /tmp/chimely-sound.XXXXXX)
echo "$dir" > "$state/dir"
mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"

# The tests' own ALSA and client configuration; the user's files are never read.
cat > "$dir/asound.conf" <<CONF
pcm.!default { type pulse }
ctl.!default { type pulse }
pcm.null { type null }
CONF
printf 'autospawn = no\n' > "$dir/client.conf"

socket=$dir/runtime/native   # both servers put it in PULSE_RUNTIME_PATH
cat > "$state/env" <<ENV
export PULSE_SERVER=unix:$socket
export PULSE_CLIENTCONFIG=$dir/client.conf
export ALSA_CONFIG_PATH=$dir/asound.conf
export CHIMELY_SOUND_SERVER=$kind
ENV

export HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime PULSE_RUNTIME_PATH=$dir/runtime
export XDG_CONFIG_HOME=$dir/home/.config PULSE_CLIENTCONFIG=$dir/client.conf
# Nothing may lead the private server to a desktop's own: not its bus, its sockets or its configuration.
unset DBUS_SESSION_BUS_ADDRESS PULSE_SERVER PULSE_COOKIE PULSE_SINK PULSE_SOURCE
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME PIPEWIRE_CONFIG_PREFIX
case $kind in
pulseaudio)
    # Root is allowed (with the server's own warning); no network, no device modules.
    pulseaudio --system=false -n --daemonize=no --exit-idle-time=-1 --disallow-exit=no \
        --log-target=file:"$dir/server.log" --log-level=notice \
        -L "module-null-sink sink_name=chimely_null rate=44100 channels=2" \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
        < /dev/null > "$dir/stdout.log" 2>&1 &
    echo $! > "$state/pid"
    echo $! > "$state/server"
    ;;
pipewire)
    "$(dirname "$0")/start-pipewire.sh" "$dir" "$state"
    ;;
esac

export PULSE_SERVER=unix:$socket
# Each wait is bounded only to catch what never comes: a loaded machine may take seconds.
give_up() {
    echo "$*" >&2
    for log in "$dir"/*.log; do
        echo "--- $(basename "$log"), its end:" >&2
        tail -n 20 "$log" >&2
    done
    exit 1
}
# await SECONDS WHAT COMMAND...: polls every 0.1 s until COMMAND succeeds; gives up naming WHAT.
await() {
    local seconds=$1 what=$2 deadline=$((SECONDS + $1))
    shift 2
    until "$@" > /dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || give_up "no $what within $seconds s"
        sleep 0.1
    done
}

await 30 "answer from the pulse server (pactl info)" pactl info
if [ "$kind" = pipewire ]; then
    # The pulse layer answers before the session manager has published the default devices;
    # until then setting the default sink fails with "Not supported".
    session_manager_ready() { [[ $(timeout 10 pw-metadata -n default 2> /dev/null) == *'Found "default"'* ]]; }
    await 30 "\"default\" metadata from the session manager (pw-metadata -n default)" session_manager_ready
    # The null sink as the default sink; a step that fails is tried again, a bounded number of times.
    null_sink_is_default() { [ "$(pactl get-default-sink 2> /dev/null)" = chimely_null ]; }
    tried=()
    for attempt in $(seq 10); do
        sinks=$(pactl list short sinks 2>&1) || true
        if ! grep -qw chimely_null <<< "$sinks"; then
            out=$(pactl load-module module-null-sink sink_name=chimely_null rate=44100 channels=2 2>&1) ||
                { tried+=("attempt $attempt: load-module: $out"); sleep 1; continue; }
        fi
        out=$(pactl set-default-sink chimely_null 2>&1) ||
            { tried+=("attempt $attempt: set-default-sink: $out (sinks: $(pactl list short sinks 2>&1 | awk '{ print $2 }' | xargs))"); sleep 1; continue; }
        for _ in $(seq 20); do null_sink_is_default && break; sleep 0.1; done
        null_sink_is_default && break
        tried+=("attempt $attempt: the default sink is \"$(pactl get-default-sink 2>&1)\", not chimely_null")
        sleep 1
    done
    [ ${#tried[@]} = 0 ] || printf 'retried: %s\n' "${tried[@]}"
    null_sink_is_default || give_up "the null sink did not become the default sink in 10 attempts: $(printf '%s; ' "${tried[@]}")"
fi
pactl info | grep -E 'Server Name|Default S'
# An idle null sink renders in blocks of seconds, where a sound card keeps its period: a
# low-latency listener on its monitor keeps it rendering as a desktop's sink does.
parec --latency-msec=10 -d "$(pactl get-default-sink).monitor" > /dev/null 2>&1 < /dev/null &
echo $! >> "$state/pid"
# Ready once a listener gets the sink's sound in real time: 0.5 s at 8000 Hz is 8000 bytes.
for _ in $(seq 40); do
    bytes=$(timeout 0.5 parec --latency-msec=10 --format=s16le --rate=8000 --channels=1 | wc -c || true)
    [ "$bytes" -ge 6000 ] && exit 0
done
give_up "the sink does not run in real time: a listener got $bytes of 8000 bytes in 0.5 s, 40 times"
