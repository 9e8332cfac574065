#!/usr/bin/env bash
# Offline render speed: each module rendered to a WAV by xmrender (our player) and by xmp
# (Debian's module player, linear interpolation, WAV output), for the same length of music,
# in the same run. Prints "x real time" (seconds of music per second of processor time, user
# plus system, best of RUNS) for both, and how many times faster ours is.
#
#   bench/render_speed.sh            (environment: SECONDS_OF_MUSIC=600 RUNS=3 BUILD=build-bench)
#
# Not part of ./test.sh: figures depend on the machine and on what else it is doing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-bench}
MUSIC=${SECONDS_OF_MUSIC:-600}
RUNS=${RUNS:-3}

if ! command -v xmp >/dev/null; then
    echo "installing xmp for the comparison" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xmp >/dev/null
fi
cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
cmake --build "$BUILD" -j2 --target xmrender bench_modgen >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/bench/modgen/bench_modgen" "$work"
modules=(resources/quorvex.xm "$work"/chords8.xm "$work"/drums4.xm "$work"/dense32.xm)

# Processor seconds (user + system) of one run of the command.
cpu_seconds() {
    local TIMEFORMAT='%U %S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); print a[1] + a[2] }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

echo "$MUSIC s of music per module, best of $RUNS runs, processor time (user + system)"
printf "%-14s %16s %16s %10s\n" module xmrender xmp faster
for m in "${modules[@]}"; do
    # The two players take turns, so that both meet the same load on a shared machine.
    ours="" theirs=""
    for _ in $(seq "$RUNS"); do
        ours=$(min "$ours" "$(cpu_seconds "$BUILD/tools/xmrender/xmrender" --seconds "$MUSIC" "$m" "$work/ours.wav")")
        theirs=$(min "$theirs" "$(cpu_seconds xmp -q --norc --nocmd -i linear -l -t "$MUSIC" -d wav -o "$work/xmp.wav" "$m")")
    done
    awk -v m="$(basename "$m")" -v s="$MUSIC" -v a="$ours" -v b="$theirs" 'BEGIN {
        a = a > 0.001 ? a : 0.001; b = b > 0.001 ? b : 0.001
        printf "%-14s %12.0f × rt %12.0f × rt %8.2f ×\n", m, s / a, s / b, b / a }'
done
