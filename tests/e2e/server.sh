#!/usr/bin/env bash
# The sound through a real sound server: a private PulseAudio with a null sink, its monitor
# recorded from before the intro starts; the intro plays in its window for more than 40 s of
# music (60 s with both cores kept busy by stress-ng when the last argument is "load"), then
# Escape ends it. The recording must be the tune as xmrender renders it, from its first frame:
# no block of the program's own repeated, skipped, stale or half-written, no wrong pitch, no
# gap at the start. The server's own dropouts are told apart and each counted once (see
# server_sound.py).
#
#   server.sh QUORVEX XMRENDER MODULE QV_OUTPUT_SIZES [load]
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"
quorvex=$1
xmrender=$2
module=$3
outputSizes=$4
load=${5:-}
trap 'qv_pulse_stop; qv_cleanup' EXIT
qv_display
capture=$(mktemp -d)
qv_pulse_start || fail "the sound server did not start"
qv_record_start "$capture/recording.raw" "$capture/arrivals" || fail "the recorder did not start"
if [ "$load" = load ]; then
    stress-ng --cpu 2 --timeout 120s >/dev/null 2>&1 &
    QV_PIDS+=("$!")
fi

qv_start "$quorvex" SDL_AUDIODRIVER=pulseaudio
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
# recorded music: whole seconds of the recording from its first sound on.
# recorded after: 1 once the recording's last quarter second is silence (the music is over).
recorded() {
    "$QV_PYTHON" - "$capture/recording.raw" "$1" <<'END'
import sys
data = open(sys.argv[1], "rb").read()
if sys.argv[2] == "music":
    print(len(data.lstrip(b"\0")) // (44100 * 4))
else:
    tail = data[-44100:]
    print(int(len(tail) == 44100 and tail.count(0) == len(tail)))
END
}
# Three seconds of boot screen, then at least 40 s of music (60 s under load) recorded.
if [ "$load" = load ]; then music=60; else music=42; fi
end=$((SECONDS + music + 60))
until [ "$(recorded music)" -ge $music ]; do
    kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended by itself; stderr: $(cat "$QV_WORK/stderr")"
    [ $SECONDS -lt $end ] || fail "$music s of music were not recorded within $((music + 60)) s"
    sleep 1
done
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"
# The server plays out what it holds of the music; then the sink gives silence.
end=$((SECONDS + 10))
until [ "$(recorded after)" = 1 ]; do
    [ $SECONDS -lt $end ] || fail "the recording does not fall silent within 10 s of the end"
    sleep 0.1
done
qv_record_stop

"$xmrender" --seconds $((music + 20)) "$module" "$capture/render.wav" >/dev/null ||
    fail "xmrender could not render $module"
# The server may run dry now and then (more often under load); that costs some of the
# music, never most of it, and only the program's own faults fail.
sizes=$("$outputSizes" "$module") || fail "the output's sizes are not known"
"$QV_PYTHON" "$QV_E2E_DIR/server_sound.py" --sizes "$sizes" check "$capture/recording.raw" "$capture/render.wav" $((music * 8 / 10)) ||
    fail "what the server played is not the tune${load:+ (both cores loaded)}"
rm -rf "$capture"
echo "server sound${load:+ under load}: ok"
