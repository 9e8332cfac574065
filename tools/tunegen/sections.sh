#!/usr/bin/env bash
# Prints the level of a rendered pass of the tune order by order: peak and RMS in dBFS per
# 7.68-second order (speed 6 at 125 BPM, 64 rows), and for the whole file the peak and the
# count of clipped samples. After the sixteenth order the song goes on at position 2.
# Usage: sections.sh render.wav [orders]
set -euo pipefail
wav=$1
orders=${2:-16}
pattern=(0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)
printf '%-6s %-8s %-8s %9s %9s %9s %9s\n' time position pattern 'peak L' 'peak R' 'rms L' 'rms R'
for ((i = 0; i < orders; ++i)); do
    position=$i
    if ((i >= 16)); then position=$((2 + (i - 16) % 14)); fi
    start=$(echo "$i * 7.68" | bc)
    stats=$(sox "$wav" -n trim "$start" 7.68 stats 2>&1)
    pk=$(echo "$stats" | awk '/^Pk lev dB/ {print $4, $5}')
    rms=$(echo "$stats" | awk '/^RMS lev dB/ {print $4, $5}')
    printf '%-6s %-8s %-8s %9s %9s %9s %9s\n' "$start" "$position" "${pattern[$position]}" $pk $rms
done
sox "$wav" -n stats 2>&1 | awk '/^Pk lev dB|^RMS lev dB|^Length s/'
# Samples at the 16-bit limits count as clipped.
clipped=$(sox "$wav" -t s16 - | od -An -v -td2 -w2 | awk '$1 >= 32767 || $1 <= -32768 {n++} END {print n + 0}')
echo "clipped samples: $clipped"
