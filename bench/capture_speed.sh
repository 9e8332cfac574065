#!/usr/bin/env bash
# Speed of the capture tool: frames of video made per second at 640 x 480 and 1920 x 1080,
# 60 frames a second, H.264 MP4 (the default) and the lossless master, with where the time
# goes as the tool measures it (drawing: the frame driver and GL until the picture is done;
# reading back: glReadPixels; waiting for the encoder: the pipe full because ffmpeg is
# behind; the encoder finishing: after the last frame), and the processor time the tool and
# ffmpeg took together for each frame (on two cores the frame rate cannot pass 2000 over
# that many milliseconds). The drawing alone is then timed with an "ffmpeg" that discards
# its input, and ffmpeg's own share alone on frames of the same size (colour conversion to
# 4:2:0, then conversion and H.264 as the tool asks for it), so each side's cost per frame
# shows apart. Prints the load average before each run: the figures mean something only on
# a quiet machine.
#
#   bench/capture_speed.sh      (environment: SECONDS_OF_SHOW=40, or PASS=1 for the whole
#                                pass of the song; SIZES="640x480 1920x1080"; KINDS="mp4 master";
#                                BUILD=build; CAPTURE=path of another build of the tool)
#
# Not part of ./test.sh: the figures depend on the machine and on what else it is doing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
SIZES=${SIZES:-640x480 1920x1080}
KINDS=${KINDS:-mp4 master}
if [ -z "${CAPTURE:-}" ]; then
    cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
    cmake --build "$BUILD" -j2 --target capture >/dev/null
    CAPTURE=$PWD/$BUILD/tools/capture/capture
fi
if [ "${PASS:-0}" = 1 ]; then length=(--passes 1); else length=(--seconds "${SECONDS_OF_SHOW:-40}"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY

echo "machine: $(nproc) cores; capture ${length[*]} at 60 fps"
for size in $SIZES; do
    for kind in $KINDS; do
        out=$work/out.mp4 && extra=()
        [ "$kind" = master ] && out=$work/out.mkv && extra=(--master)
        echo "-- $size $kind (load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
        said=$(/usr/bin/time -f "%U %S" -o "$work/cpu" "$CAPTURE" --size "$size" "${length[@]}" "${extra[@]}" "$out" 2>&1 |
            tr '\r' '\n' | grep '^capture:')
        echo "$said"
        made=$(echo "$said" | sed -n 's/^capture: \([0-9]*\) frames.*/\1/p')
        echo "   processor time, the tool and ffmpeg: $(awk -v n="$made" '{printf "%.1f", ($1 + $2) * 1000 / n}' "$work/cpu") ms a frame"
        ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -show_entries format=duration \
            -of compact=nk=0 "$out" | tr '\n' ' '
        echo "($(stat -c %s "$out") bytes)"
    done
    # The drawing and reading back alone: the tool with an encoder that takes the frames and
    # drops them.
    mkdir -p "$work/sink"
    printf '#!/bin/sh\nexec cat >/dev/null\n' >"$work/sink/ffmpeg"
    chmod +x "$work/sink/ffmpeg"
    echo "-- $size, the drawing alone (load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
    PATH="$work/sink:$PATH" "$CAPTURE" --size "$size" "${length[@]}" "$work/dropped.mp4" 2>&1 | tr '\r' '\n' |
        grep '^capture:' | sed 's/^capture:/   without encoding:/'
    # The encoder alone on 300 frames of this size, fed as the tool feeds it.
    frames=300
    for step in "colour conversion" "conversion and H.264"; do
        codec=(-f null -)
        [ "$step" = "conversion and H.264" ] && codec=(-c:v libx264 -preset ultrafast -x264-params cabac=1:8x8dct=1:deblock=0,0:aq-mode=1 -crf 18
            -f mp4 "$work/alone.mp4")
        start=$(date +%s.%N)
        ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=60" -frames:v $frames -pix_fmt rgba -f rawvideo - |
            ffmpeg -v error -y -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 60 -i pipe:0 \
                -vf "vflip,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p" "${codec[@]}"
        end=$(date +%s.%N)
        echo "   ffmpeg alone, $step: $(echo "$frames / ($end - $start)" | bc -l | xargs printf '%.1f') frames a second"
    done
done
