#!/usr/bin/env bash
# Writes the tune's pictures for the documentation from a two-pass render through our own
# player: docs/tune_sonogram.png (sox) and docs/tune_waveform.png (waveform.py, with the
# song position written over each 7.68-second order). Needs sox, ImageMagick and the DejaVu
# fonts (ImageMagick's default font comes with Ghostscript's fonts, which may be missing).
#
#   pictures.sh XMRENDER MODULE OUTPUT_DIR
# or through CMake: cmake --build <dir> --target tune_pictures
set -euo pipefail
xmrender=$1
module=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$xmrender" --passes 2 "$module" "$work/render.wav"
sox "$work/render.wav" -n remix - spectrogram -x 1600 -y 320 -z 90 \
    -t "Quorvex tune, two passes through our player (pass 2 restarts at position 2)" \
    -c "tools/tunegen/pictures.sh" -o "$work/spectrogram.png"
# A palette of 128 colours keeps the picture small enough for the repository.
/usr/bin/convert "$work/spectrogram.png" -colors 128 -strip "$out/tune_sonogram.png"

labels=()
while read -r x label; do
    labels+=(-annotate "+$((x + 3))+14" "$label")
done < <(python3 "$here/waveform.py" "$work/render.wav" "$work/wave.ppm" 1800 400)
/usr/bin/convert "$work/wave.ppm" -font DejaVu-Sans -fill '#c0c0c0' -pointsize 12 "${labels[@]}" \
    -fill '#808060' -annotate +4+396 "left above, right below; dotted: -3 dBFS; numbers: song position" \
    -strip "$out/tune_waveform.png"
