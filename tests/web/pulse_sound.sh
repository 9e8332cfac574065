#!/usr/bin/env bash
# The page's sound as a listener gets it: chromium (headless) plays into a private PulseAudio
# with a null sink whose monitor is recorded from before the page starts; the show runs for
# 30 s of music, then Escape. The recording must be the tune as xmrender renders it, from its
# first frame, with none of the output's own faults (a block repeated, skipped, stale or
# half-written; a wrong pitch; a gap at the start); the server's own dropouts are told apart
# and counted once (see server_sound.py). The browser hands the page's 16-bit samples to the
# server as floats, which come back to the same 16-bit values.
#
#   pulse_sound.sh PAGE_DIR XMRENDER MODULE QV_OUTPUT_SIZES
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/pulse.sh"
page=$1 xmrender=$2 module=$3 outputSizes=$4
music=30
trap 'qv_pulse_stop; qv_cleanup; rm -rf "$capture"' EXIT
capture=$(mktemp -d)
qv_pulse_start || fail "the sound server did not start"
qv_record_start "$capture/recording.raw" "$capture/arrivals" || fail "the recorder did not start"
# The page's own verdict (its checks print why) is given after the recording's, which tells
# what a listener heard.
played=ok
"$QV_PYTHON" "$(dirname "$0")/page_test.py" play "$page" $music || played=failed
# The server plays out what it holds; then the sink gives silence.
silent() {
    "$QV_PYTHON" -c 'import sys; t = open(sys.argv[1], "rb").read()[-44100:]; print(int(len(t) == 44100 and t.count(0) == len(t)))' \
        "$capture/recording.raw"
}
end=$((SECONDS + 10))
until [ "$(silent)" = 1 ]; do
    [ $SECONDS -lt $end ] || fail "the recording does not fall silent within 10 s of the end"
    sleep 0.1
done
qv_record_stop
"$xmrender" --seconds $((music + 20)) "$module" "$capture/render.wav" >/dev/null || fail "xmrender could not render $module"
sizes=$("$outputSizes" "$module") || fail "the output's sizes are not known"
"$QV_PYTHON" "$QV_E2E_DIR/server_sound.py" --sizes "$sizes" check "$capture/recording.raw" "$capture/render.wav" \
    $((music * 8 / 10)) || fail "what the server played is not the tune"
[ $played = ok ] || fail "the page's checks failed while it played (see above)"
echo "the page's sound through the server: ok"
