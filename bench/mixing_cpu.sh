#!/usr/bin/env bash
# The mixing thread's share of one processor core while the intro plays: starts the intro
# under a private Xvfb with SDL's disk audio driver (a device that takes the sound at the
# pace of real time), answers "No" to the start question, lets the music start, then reads
# the thread's processor time from /proc over a minute.
#
#   bench/mixing_cpu.sh [SECONDS]      (environment: BUILD=build-bench)
#
# Not part of ./test.sh: the figure depends on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-bench}
MEASURE=${1:-60}
cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
cmake --build "$BUILD" -j2 --target quorvex >/dev/null
# The end-to-end helpers check each step themselves and expect commands that may fail.
set +e +o pipefail
source tests/e2e/lib.sh
qv_display
SDL_AUDIODRIVER=disk qv_start "$PWD/$BUILD/shell/quorvex" SDL_DISKAUDIOFILE=/dev/null
qv_answer "$QV_CAPTION" Escape
qv_window >/dev/null
sleep 5  # the boot screen lasts three seconds; then songPlay starts the thread

intro=$(pgrep -P "$QV_PID" -x quorvex || true)
[ -n "$intro" ] || fail "the intro is not running"
thread=""
for task in /proc/"$intro"/task/*; do
    [ "$(cat "$task/comm")" = qv-mixing ] && thread=$task
done
[ -n "$thread" ] || fail "no mixing thread (did the device open?)"

# utime + stime of a /proc stat file, in clock ticks (the fields after the command's ')').
ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)
t0=$(date +%s.%N)
m0=$(ticks "$thread/stat")
p0=$(ticks "/proc/$intro/stat")
sleep "$MEASURE"
t1=$(date +%s.%N)
m1=$(ticks "$thread/stat")
p1=$(ticks "/proc/$intro/stat")
awk -v hz="$hz" -v t="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v m=$((m1 - m0)) -v p=$((p1 - p0)) 'BEGIN {
    printf "over %.1f s: mixing thread %.3f %% of one core; whole intro %.1f %% (drawing with llvmpipe)\n",
        t, 100 * m / hz / t, 100 * p / hz / t }'
qv_press Escape
qv_wait_exit
