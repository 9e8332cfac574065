#!/usr/bin/env bash
# The sound through a real sound server: a private PulseAudio with a null sink, its monitor
# recorded from before the intro starts; the intro plays in its window for more than 40 s of
# music (60 s with both cores kept busy by stress-ng when the last argument is "load"), then
# Escape ends it. The recording must be the tune as xmrender renders it, from its first frame:
# no block of the program's own repeated, skipped, stale or half-written, no wrong pitch, no
# gap at the start. The server's own dropouts are told apart and each counted once (see
# server_sound.py).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pulse.sh"
quorvex=$1
xmrender=$2
module=$3
load=${4:-}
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
# Three seconds of boot screen, then at least 40 s of music (60 s under load).
if [ "$load" = load ]; then music=60; else music=42; fi
sleep $((music + 4))
kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended by itself; stderr: $(cat "$QV_WORK/stderr")"
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"
sleep 0.5
qv_record_stop

"$xmrender" --seconds $((music + 20)) "$module" "$capture/render.wav" >/dev/null ||
    fail "xmrender could not render $module"
# The server may run dry now and then (more often under load); that costs some of the
# music, never most of it, and only the program's own faults fail.
python3 "$QV_E2E_DIR/server_sound.py" check "$capture/recording.raw" "$capture/render.wav" $((music * 8 / 10)) ||
    fail "what the server played is not the tune${load:+ (both cores loaded)}"
rm -rf "$capture"
echo "server sound${load:+ under load}: ok"
