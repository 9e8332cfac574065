# A private PulseAudio server for a script: its own runtime folder (so that it meets no other
# server on the machine), no start-up script (nothing is loaded but what is named here), a
# null sink "qv" at 44100 Hz 16-bit stereo as the default, and a recorder on the sink's
# monitor, started before anything plays so that the sink never waits for a listener.
# Sourced; the caller stops what it started with qv_pulse_stop (also from an EXIT trap).

QV_PULSE_DIR=""
QV_PULSE_PID=""
QV_RECORDER_PID=""

# qv_pulse_start: starts the server and exports PULSE_SERVER for every client after it.
qv_pulse_start() {
    QV_PULSE_DIR=$(mktemp -d /tmp/qv-pulse.XXXXXX)
    # HOME and the runtime paths point into the private folder: the server writes its cookie
    # and state there, not into the user's own.
    env HOME="$QV_PULSE_DIR" XDG_RUNTIME_DIR="$QV_PULSE_DIR" PULSE_RUNTIME_PATH="$QV_PULSE_DIR/run" \
        PULSE_STATE_PATH="$QV_PULSE_DIR/state" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        --load="module-native-protocol-unix socket=$QV_PULSE_DIR/native auth-anonymous=1" \
        --load="module-null-sink sink_name=qv rate=44100 channels=2 format=s16le" \
        >"$QV_PULSE_DIR/server.log" 2>&1 &
    QV_PULSE_PID=$!
    export PULSE_SERVER="unix:$QV_PULSE_DIR/native"
    local _
    for _ in $(seq 1 100); do
        pactl list short sinks 2>/dev/null | grep -q '^[0-9]*[[:space:]]qv[[:space:]]' && return 0
        kill -0 "$QV_PULSE_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "the sound server did not start:" >&2
    cat "$QV_PULSE_DIR/server.log" >&2
    return 1
}

# qv_record_start RAW ARRIVALS: records the sink's monitor (see record_server.py) and waits
# until the first bytes have arrived.
qv_record_start() {
    local ready="$QV_PULSE_DIR/recorder.ready"
    python3 "$(dirname "${BASH_SOURCE[0]}")/record_server.py" qv.monitor "$1" "$2" >"$ready" &
    QV_RECORDER_PID=$!
    local _
    for _ in $(seq 1 100); do
        grep -q ready "$ready" 2>/dev/null && return 0
        kill -0 "$QV_RECORDER_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "the recorder did not start" >&2
    return 1
}

# qv_record_stop: ends the recording (the file is complete when this returns).
qv_record_stop() {
    [ -n "$QV_RECORDER_PID" ] || return 0
    kill -TERM "$QV_RECORDER_PID" 2>/dev/null
    wait "$QV_RECORDER_PID" 2>/dev/null
    QV_RECORDER_PID=""
}

# qv_pulse_stop: the recorder, then the server, then its folder.
qv_pulse_stop() {
    qv_record_stop
    if [ -n "$QV_PULSE_PID" ]; then
        kill -TERM "$QV_PULSE_PID" 2>/dev/null
        wait "$QV_PULSE_PID" 2>/dev/null
        QV_PULSE_PID=""
    fi
    [ -n "$QV_PULSE_DIR" ] && rm -rf "$QV_PULSE_DIR"
    QV_PULSE_DIR=""
}
