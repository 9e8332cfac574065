#!/bin/bash
# The capture tool run as a user runs it, with no X server: its errors, the lossless master's
# streams and sound against xmrender's render, the flashes of orders 0 and 2 against their
# sound's onset in the decoded file, two captures frame for frame, a capture interrupted with
# Ctrl+C, and the largest picture size.
#
#   capture_cli.sh CAPTURE XMRENDER MODULE TEST_DIR
set -u
capture=$1 xmrender=$2 module=$3 here=$4
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# --- Command line: one line of error and the status for each mistake (the usage line comes
# with a pointer to --help) ------------------------------------------------------------------
mkdir "$work/empty"
touch "$work/afile"
while IFS='|' read -r want pattern args; do
  # shellcheck disable=SC2086
  (cd "$work" && PATH="$work/empty:/usr/bin:/bin" "$capture" $args >out.txt 2>err.txt)
  got=$?
  lines=$(grep -vc -- '--help says more' "$work/err.txt")
  if [ "$got" -ne "$want" ] || [ "$lines" -ne 1 ] || ! grep -q -- "$pattern" "$work/err.txt"; then
    fail "capture $args: status $got (want $want), $lines lines: $(cat "$work/err.txt")"
  else
    pass "capture $args: $(cat "$work/err.txt")"
  fi
done <<'CASES'
2|bad size '641x480'|--size 641x480 x.mp4
2|bad size '640'|--size 640 x.mp4
2|bad size '0x0'|--size 0x0 x.mp4
2|bad frame rate '0'|--fps 0 x.mp4
2|bad frame rate '29.97'|--fps 29.97 x.mp4
2|bad length '-1'|--seconds -1 x.mp4
2|usage:|--seconds 2 --passes 1 x.mp4
2|usage:|--size 640x480
1|cannot write /nonexistent/x.mp4: No such file or directory|--size 640x480 --seconds 1 /nonexistent/x.mp4
1|cannot write /proc/x.mp4|--size 640x480 --seconds 1 /proc/x.mp4
1|cannot write afile: Not a directory|--size 640x480 --seconds 1 --frames afile
CASES
(cd "$work" && PATH="$work/empty" "$capture" --size 640x480 --seconds 1 x.mp4 >out.txt 2>err.txt)
got=$?
# ... and leaves no empty file behind.
if [ $got -eq 1 ] && [ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q "ffmpeg is not installed" "$work/err.txt" &&
  [ ! -e "$work/x.mp4" ]; then
  pass "no encoder: $(cat "$work/err.txt")"
else
  fail "no encoder: status $got: $(cat "$work/err.txt")"
fi
# An encoder that fails after taking part of the first frames: the frames go down the pipe
# from a writer thread, and its failure must come back as the tool's, not hang or pass.
mkdir "$work/failing"
printf '#!/bin/sh\nhead -c 3000000 >/dev/null\nexit 3\n' >"$work/failing/ffmpeg"
chmod +x "$work/failing/ffmpeg"
(cd "$work" && PATH="$work/failing:/usr/bin:/bin" timeout 60 "$capture" --size 640x480 --seconds 2 x.mp4 >out.txt 2>err.txt)
got=$?
if [ $got -eq 1 ] && grep -q "the encoder failed (status 3) after [0-9]* frames" "$work/err.txt"; then
  pass "encoder failing: $(grep 'encoder failed' "$work/err.txt")"
else
  fail "encoder failing: status $got: $(cat "$work/err.txt")"
fi
"$capture" --help >"$work/help.txt" 2>&1 && grep -q -- '--frames DIR' "$work/help.txt" && pass "--help" || fail "--help"

# --- The lossless master: streams, frame count, duration, and the sound bit for bit -------
# A name no shell line would survive: the tool hands it to ffmpeg as one argument.
master="$work/a b;\$(touch pwned) 'q'.mkv"
fps=30
seconds=19
if ! (cd "$work" && "$capture" --size 640x480 --fps $fps --seconds $seconds --master "$master" 2>"$work/master.txt"); then
  fail "master capture: $(cat "$work/master.txt")"
fi
[ -e "$work/pwned" ] && fail "the output name went through a shell"
probe=$(ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,pix_fmt,sample_rate,channels,nb_read_frames \
  -show_entries format=duration -of compact=nk=0 "$master")
echo "$probe"
echo "$probe" | grep -q "codec_name=ffv1|width=640|height=480|pix_fmt=bgr0|.*nb_read_frames=570" || fail "master video stream"
echo "$probe" | grep -q "codec_name=flac|sample_rate=44100|channels=2" || fail "master sound stream"
echo "$probe" | grep -q "format|duration=19.000000" || fail "master duration"
# The music sounds from the first sample past 3 s at every frame rate; the frame that starts
# it, the first past 3 s as in the intro (frame 91 at 30 fps), hears it.
silence=$((3 * 44100 + 1))
total=$((seconds * 44100))
ffmpeg -v error -i "$master" -map 0:a -f s16le "$work/sound.raw"
{ head -c $((silence * 4)) /dev/zero; "$xmrender" --raw "$module" - | head -c $(((total - silence) * 4)); } >"$work/want.raw"
if cmp -s "$work/sound.raw" "$work/want.raw"; then
  pass "master sound: $silence frames of silence, then xmrender's render bit for bit ($(stat -c %s "$work/sound.raw") bytes)"
else
  fail "master sound differs from silence + xmrender: $(cmp "$work/sound.raw" "$work/want.raw" 2>&1)"
fi

# --- Sync: each flash in the first frame at or after its sound's onset ---------------------
# Brightness and time stamp of every decoded frame, from ffprobe.
# (the movie filter's own syntax would need the name escaped: probe a plainly named copy)
cp "$master" "$work/m.mkv"
ffprobe -v error -f lavfi -i "movie=$work/m.mkv,signalstats" \
  -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG -of csv=p=0 >"$work/frames.csv"
/usr/bin/python3 "$here/sync_check.py" "$work/frames.csv" "$work/sound.raw" $fps || fail "flashes against their sound"

# --- Determinism: two captures, the same frames --------------------------------------------
for run in 1 2; do
  "$capture" --size 640x480 --seconds 4.5 --frames "$work/frames$run" 2>/dev/null || fail "frames run $run"
  (cd "$work/frames$run" && sha256sum frame_*.png) >"$work/hashes$run.txt"
done
count=$(wc -l <"$work/hashes1.txt")
distinct=$(cut -d' ' -f1 "$work/hashes1.txt" | sort -u | wc -l)
if [ "$count" -eq 270 ] && cmp -s "$work/hashes1.txt" "$work/hashes2.txt" && [ "$distinct" -gt 100 ]; then
  pass "two captures: the same $count frames ($distinct different pictures)"
else
  fail "determinism: $count frames, $distinct distinct; $(diff "$work/hashes1.txt" "$work/hashes2.txt" | head -4)"
fi
cmp -s "$work/frames1/sound.wav" "$work/frames2/sound.wav" || fail "the frames' sound differs between runs"

# --- Ctrl+C: the file plays up to where it stopped -----------------------------------------
"$capture" --size 640x480 --passes 1 "$work/cut.mp4" 2>"$work/cut.txt" &
pid=$!
sleep 5
kill -INT $pid
wait $pid
got=$?
said=$(tr '\r' '\n' <"$work/cut.txt" | grep interrupted)
frames=$(echo "$said" | sed -n 's/.*interrupted after \([0-9]*\) of.*/\1/p')
decoded=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$work/cut.mp4")
errors=$(ffmpeg -v error -i "$work/cut.mp4" -f null - 2>&1 | wc -l)
# The sound ends with the picture, not two minutes later.
heard=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 "$work/cut.mp4")
if [ $got -eq 130 ] && [ -n "$frames" ] && [ "$frames" -gt 0 ] && [ "$decoded" = "$frames" ] && [ "$errors" -eq 0 ] &&
  [ "$(echo "$heard < $frames / 60 + 0.5" | bc -l)" = 1 ]; then
  pass "interrupted: status 130, '$said', the file decodes $decoded frames without error, sound for $heard s"
else
  fail "interrupted: status $got, said '$said', decoded '$decoded' frames, $errors decoding errors, sound for $heard s"
fi

# --- The largest size named, and the default video's streams -------------------------------
if "$capture" --size 3840x2160 --seconds 0.2 "$work/uhd.mp4" 2>"$work/uhd.txt"; then
  probe=$(ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames -of compact=nk=0 "$work/uhd.mp4")
  echo "$probe" | grep -q "codec_name=h264|width=3840|height=2160|pix_fmt=yuv420p|nb_read_frames=12" &&
    echo "$probe" | grep -q "codec_name=aac" && pass "3840x2160 MP4: $probe" || fail "3840x2160 MP4: $probe"
else
  fail "3840x2160: $(cat "$work/uhd.txt")"
fi

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
exit $((failures > 0))
