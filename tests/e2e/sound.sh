#!/usr/bin/env bash
# The sound: what the intro hands to the device, captured with SDL's disk audio driver over
# about 12 s of the show, is the tune as xmrender renders it, from its first frame, in 16-bit
# stereo at 44100 Hz, and not silence. And with no audio driver at all the show still runs,
# silent, and Escape still ends it with 27.
source "$(dirname "$0")/lib.sh"
quorvex=$1
xmrender=$2
module=$3
qv_display

capture=$(mktemp -d)
qv_start "$quorvex" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture/device.raw"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_await "$win" show 60
# The device takes the stream at the pace it plays it: 10 s of 16-bit stereo.
qv_wait_size "$capture/device.raw" $((10 * 44100 * 4)) 60 "10 s of sound at the device"
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"
[ -s "$capture/device.raw" ] || fail "the device got nothing; stderr: $(cat "$QV_WORK/stderr")"

"$xmrender" --seconds 30 "$module" "$capture/render.wav" || fail "xmrender could not render $module"
"$QV_PYTHON" "$QV_E2E_DIR/sound.py" "$capture/device.raw" "$capture/render.wav" || fail "the device stream is not the tune"

# An audio driver that does not exist: the device cannot open, the show goes on without
# sound, still drawing.
qv_start "$quorvex" SDL_AUDIODRIVER=qv_no_such_driver
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_await "$win" show 60
qv_shot "$win" "$QV_WORK/a.ppm"
end=$((SECONDS + 20))
until qv_shot "$win" "$QV_WORK/b.ppm" && ! cmp -s "$QV_WORK/a.ppm" "$QV_WORK/b.ppm"; do
    [ $SECONDS -lt $end ] || fail "the silent show stands still for 20 s; $(qv_seen)"
    sleep 0.1
done
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended the silent show with $QV_CODE, expected 27"
echo "sound: ok"
