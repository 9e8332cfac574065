#!/usr/bin/env bash
# Builds the intro and runs it. With a display, it simply starts. Without one, it plays for
# about 25 seconds on a virtual display, answers the start question with No, and leaves
# screenshots and the sound it played in a folder under run-output/, whose path it prints.
# It builds the intro alone (the run flavour: no tests or tools) in build-run/; QV_BUILD_DIR
# picks another build folder.
#
# ./run.sh --web builds the web page instead (build-web/web/) and serves it on this machine
# at http://localhost:8000/ (QV_WEB_PORT picks another port) until Ctrl+C.
#
# It installs what it needs first (as root; otherwise it prints the apt-get line):
# QV_SETUP_DRY_RUN=1 only prints that line, for all of it, and stops (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

if [ "${1:-}" = "--web" ]; then
  qv_install_packages web
  qv_build_preset web
  port=${QV_WEB_PORT:-8000}
  echo "The intro's page: http://localhost:$port/ (the folder build-web/web/; Ctrl+C stops serving)"
  # Bound to this machine only: the folder is meant for a real web host, not this server.
  exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/web
fi
if [ -n "${DISPLAY:-}" ]; then
  qv_install_packages intro
else
  qv_install_packages intro tour
fi
build=${QV_BUILD_DIR:-build-run}
qv_configure "$build" run
cmake --build "$build" -j"$(nproc)" --target quorvex
intro=$PWD/$build/shell/quorvex

if [ -n "${DISPLAY:-}" ]; then
  exec "$intro"
fi

out=$PWD/run-output/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"
# From here on the end-to-end tests' helpers drive the intro: the private virtual display,
# the start question, the window, quick taps of keys, and pictures judged as the tests judge
# them. They check each step themselves and expect commands that may fail.
set +e +o pipefail
source tests/e2e/lib.sh
finish() {
  [ -n "${QV_WORK:-}" ] && cp "$QV_WORK/stderr" "$out/stderr.txt" 2>/dev/null
  qv_cleanup
}
trap finish EXIT
qv_display

# SDL's disk driver writes exactly what the intro hands to the sound device.
qv_start "$intro" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/sound.raw"
qv_answer "$QV_CAPTION" Escape
window=$(qv_window) || exit 1

# Waits until the given number of seconds has passed since the first frame was drawn.
until_second() { sleep "$(echo "$1 - ($(date +%s.%N) - $start)" | bc -l | sed 's/^-.*/0/')"; }
# The intro's window only (640 x 480), not the whole virtual screen.
shot() { import -window "$window" "$out/$1.png"; echo "  $1.png"; }
# Waits (up to SECONDS) until the window shows STATE, as the end-to-end tests judge it.
await() {
  qv_look "$window" "$1" "$2" >/dev/null && return 0
  echo "  (no $1 within $2 s)"
  return 1
}

# The times count from the first frame on the screen: starting can take seconds on a busy machine.
qv_await "$window" drawn 20 >/dev/null
start=$(date +%s.%N)

echo "Screenshots:"
shot 00-boot
until_second 1.6 && shot 01-noise-bands
until_second 6 && shot 02-tunnel
# F4 brings the letterbox group over the tunnel, and F4 again takes it away.
until_second 9 && qv_press F4 && await letterbox-on 10 && shot 03-after-F4
qv_press F4
await letterbox-off 10
# Waits until the intro has played SECONDS more of its music (the device's stream grows at the
# pace it is played, whatever the pace of the frames), up to 30 s.
played_on() {
  local want end=$((SECONDS + 30))
  want=$(($(stat -c %s "$out/sound.raw" 2>/dev/null || echo 0) + $1 * 44100 * 4))
  while [ "$(stat -c %s "$out/sound.raw" 2>/dev/null || echo 0)" -lt "$want" ]; do
    [ $SECONDS -lt $end ] || { echo "  (the music did not go on for $1 s within 30 s)"; return 1; }
    sleep 0.1
  done
}
# The music reaches order 2 at about 18.4 s: letterbox, logo, tags, and the first page typing
# in (about 14 characters a second), taken 3 s of music later.
await letterbox-on 40 && { played_on 3; shot 04-letterbox-page; }
qv_press F1 && await debug-on 10 && shot 05-debug-read-out
qv_press F1
await debug-off 10
qv_press Escape
# One Escape ends the intro; if it is still there after 5 s, that is a fault worth seeing.
if ! qv_ended 5; then
  echo "The intro did not end on Escape within 5 s; stopped it." >&2
  kill -KILL "$QV_PID" 2>/dev/null
  qv_ended 5
fi
echo "Exit code: $QV_CODE (27 is Escape)"

if [ -s "$out/sound.raw" ]; then
  sox -t raw -r 44100 -e signed -b 16 -c 2 -L "$out/sound.raw" "$out/sound.wav" && rm -f "$out/sound.raw"
  echo "Sound: $out/sound.wav ($(soxi -D "$out/sound.wav") s)"
else
  echo "No sound was played (see $out/stderr.txt)."
fi
echo "Output: $out"
