#!/usr/bin/env bash
# Builds the intro and runs it. With a display, it simply starts. Without one, it plays for
# about 20 seconds on a virtual display, answers the start question with No, and leaves
# screenshots and the sound it played in a folder under run-output/, whose path it prints.
# QV_BUILD_DIR picks another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

qv_install_packages
build=${QV_BUILD_DIR:-build}
qv_configure "$build" full
cmake --build "$build" -j"$(nproc)" --target quorvex
intro=$PWD/$build/shell/quorvex

if [ -n "${DISPLAY:-}" ]; then
  exec "$intro"
fi

out=$PWD/run-output/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"
qv_start_xvfb
caption="Kovax 4127 - The quorvex intro"

# SDL's disk driver writes exactly what the intro hands to the sound device.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw" timeout -s KILL 60 "$intro" 2>"$out/stderr.txt" &
pid=$!

box=""
for _ in $(seq 1 150); do
  box=$(xwininfo -name "$caption" 2>/dev/null | awk '/Window id/{print $4}' || true)
  [ -n "$box" ] && xwininfo -id "$box" 2>/dev/null | grep -q IsViewable && break
  box=""
  sleep 0.2
done
[ -n "$box" ] || { echo "the start question did not appear" >&2; kill -KILL $pid; exit 1; }
sleep 0.3
xdotool key --window "$box" Escape
window=$(timeout -s KILL 60 xdotool search --sync --limit 1 --name "^$caption\$")
start=$(date +%s.%N)

# Waits until the given number of seconds has passed since the window appeared.
until_second() { sleep "$(echo "$1 - ($(date +%s.%N) - $start)" | bc -l | sed 's/^-.*/0/')"; }
shot() { import -window root "$out/$1.png"; echo "  $1.png"; }
press() { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; }

echo "Screenshots:"
until_second 0.5 && shot 00.5s
until_second 2 && shot 02s
until_second 6 && shot 06s
until_second 10 && press F4 && sleep 0.5 && shot 10s-after-F4
press F4
until_second 15 && shot 15s
until_second 20 && press Escape
wait $pid || true

if [ -s "$out/sound.raw" ]; then
  sox -t raw -r 44100 -e signed -b 16 -c 2 -L "$out/sound.raw" "$out/sound.wav" && rm -f "$out/sound.raw"
  echo "Sound: $out/sound.wav ($(soxi -D "$out/sound.wav") s)"
else
  echo "No sound was played (see $out/stderr.txt)."
fi
echo "Output: $out"
