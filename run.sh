#!/usr/bin/env bash
# Builds the intro and runs it. With a display, it simply starts. Without one, it plays for
# about 25 seconds on a virtual display, answers the start question with No, and leaves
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

# Waits until the given number of seconds has passed since the first frame was drawn.
until_second() { sleep "$(echo "$1 - ($(date +%s.%N) - $start)" | bc -l | sed 's/^-.*/0/')"; }
# The intro's window only (640 x 480), not the whole virtual screen.
shot() { import -window "$window" "$out/$1.png"; echo "  $1.png"; }
# Keys are held half a second (below the auto-repeat), long enough for a slow frame to see them.
press() { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool keydown "$1" sleep 0.5 keyup "$1"; }
# Waits (up to SECONDS) until the window shows STATE, as the end-to-end tests judge it.
await() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    import -window "$window" -depth 8 "ppm:$out/look.ppm" 2>/dev/null &&
      python3 tests/e2e/picture.py "$out/look.ppm" "$1" >/dev/null && { rm -f "$out/look.ppm"; return 0; }
    sleep 0.3
  done
  rm -f "$out/look.ppm"
  echo "  (no $1 within $2 s)"
  return 1
}

# The times count from the first frame on the screen: starting can take seconds on a busy machine.
for _ in $(seq 1 200); do
  sd=$(import -window "$window" -depth 8 ppm:- 2>/dev/null | /usr/bin/convert - -format '%[fx:standard_deviation]' info: 2>/dev/null)
  [ -n "$sd" ] && [ "$(echo "$sd > 0.02" | bc -l)" = 1 ] && break
  sleep 0.1
done
start=$(date +%s.%N)

echo "Screenshots:"
shot 00-boot
until_second 1.6 && shot 01-noise-bands
until_second 6 && shot 02-tunnel
until_second 9 && press F4 && sleep 0.5 && shot 03-after-F4
press F4
# The music reaches order 2 at about 18.4 s: letterbox, logo, tags, and the first page typed.
await letterbox-on 40 && sleep 3 && shot 04-letterbox-page
press F1 && await debug-on 10 && shot 05-debug-read-out
press F1
sleep 1
press Escape
# One Escape ends the intro; if it is still there after 5 s, that is a fault worth seeing.
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null && sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  echo "The intro did not end on Escape within 5 s; stopped it." >&2
  kill -KILL $pid 2>/dev/null
fi
code=0
wait $pid || code=$?
echo "Exit code: $code (27 is Escape)"

if [ -s "$out/sound.raw" ]; then
  sox -t raw -r 44100 -e signed -b 16 -c 2 -L "$out/sound.raw" "$out/sound.wav" && rm -f "$out/sound.raw"
  echo "Sound: $out/sound.wav ($(soxi -D "$out/sound.wav") s)"
else
  echo "No sound was played (see $out/stderr.txt)."
fi
echo "Output: $out"
