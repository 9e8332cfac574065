#!/usr/bin/env bash
# Offline rendering, whole processes, against xmp (Debian's module player, linear
# interpolation, WAV output), over generated modules of 4, 8, 16 and 32 channels with short
# (single-cycle) and long loops, plus the tune:
#   exactness - each module rendered by xmrender and by xmrender_plain (the same player with
#               only the mixer's plain per-frame loops) must be the same file, byte for byte;
#   speed     - seconds of music per second of processor time (user + system, best of RUNS)
#               for the same length of music, and how many times faster ours is; the two
#               players take turns, so both meet the same load, and the load average is
#               printed before and after (on a busy machine processor time grows too);
#   start     - wall-clock time of a whole process rendering a 1.44 s module (best and median
#               of STARTS runs): what a short module costs beyond its mixing.
#
#   bench/render_speed.sh   (environment: SECONDS_OF_MUSIC=600 RUNS=5 STARTS=30 BUILD=build-bench)
#
# Not part of ./test.sh: figures depend on the machine and on what else it is doing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-bench}
MUSIC=${SECONDS_OF_MUSIC:-600}
RUNS=${RUNS:-5}
STARTS=${STARTS:-30}

if ! command -v xmp >/dev/null; then
    echo "installing xmp for the comparison" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xmp >/dev/null
fi
cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
cmake --build "$BUILD" -j2 --target xmrender xmrender_plain bench_modgen >/dev/null
ours=$BUILD/tools/xmrender/xmrender
plain=$BUILD/bench/plain/xmrender_plain

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/bench/modgen/bench_modgen" "$work"
modules=(resources/quorvex.xm)
for c in 4 8 16 32; do modules+=("$work/c$c-short.xm" "$work/c$c-long.xm"); done

# Processor seconds (user + system) of one run of the command.
cpu_seconds() {
    local TIMEFORMAT='%U %S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); print a[1] + a[2] }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

echo "Exactness: xmrender against its plain-loop build, 120 s of each module"
equal=0
for m in "${modules[@]}"; do
    "$ours" --seconds 120 "$m" "$work/fast.wav"
    "$plain" --seconds 120 "$m" "$work/plain.wav"
    if cmp -s "$work/fast.wav" "$work/plain.wav"; then
        equal=$((equal + 1))
        printf "  %-14s equal to the bit (%s)\n" "$(basename "$m")" "$(md5sum <"$work/fast.wav" | cut -c1-12)"
    else
        printf "  %-14s DIFFERS: %s\n" "$(basename "$m")" "$(cmp "$work/fast.wav" "$work/plain.wav" 2>&1 | head -1)"
    fi
done
echo "  $equal of ${#modules[@]} equal"
echo

load() { awk '{ print "load average " $1 ", " $2 ", " $3 }' /proc/loadavg; }
echo "Speed: $MUSIC s of music per module, best of $RUNS runs, processor time (user + system)"
echo "  before: $(load)"
printf "  %-14s %16s %16s %10s\n" module xmrender xmp faster
ratios=()
for m in "${modules[@]}"; do
    # The two players take turns, so that both meet the same load on a shared machine.
    a="" b=""
    for _ in $(seq "$RUNS"); do
        a=$(min "$a" "$(cpu_seconds "$ours" --seconds "$MUSIC" "$m" "$work/ours.wav")")
        b=$(min "$b" "$(cpu_seconds xmp -q --norc --nocmd -i linear -l -t "$MUSIC" -d wav -o "$work/xmp.wav" "$m")")
    done
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { a = a > 0.001 ? a : 0.001; b = b > 0.001 ? b : 0.001; print b / a }')
    ratios+=("$ratio")
    awk -v m="$(basename "$m")" -v s="$MUSIC" -v a="$a" -v b="$b" -v r="$ratio" 'BEGIN {
        a = a > 0.001 ? a : 0.001; b = b > 0.001 ? b : 0.001
        printf "  %-14s %12.0f × rt %12.0f × rt %8.2f ×\n", m, s / a, s / b, r }'
done
printf '%s\n' "${ratios[@]}" | awk '{ l += log($1); if (NR == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
    END { printf "  faster than xmp: geometric mean %.2f ×, lowest %.2f ×, highest %.2f ×\n", exp(l / NR), lo, hi }'
echo "  after: $(load)"
echo

# Wall-clock milliseconds of one run of the command.
wall_ms() {
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}
echo "Start: whole process rendering tiny.xm (1.44 s of music) to a WAV, $STARTS runs each, taking turns"
echo "  $(load)"
printf "  %-10s %12s %12s\n" player best median
ours_ms=() xmp_ms=()
for _ in $(seq "$STARTS"); do
    ours_ms+=("$(wall_ms "$ours" --passes 1 "$work/tiny.xm" "$work/tiny.wav")")
    xmp_ms+=("$(wall_ms xmp -q --norc --nocmd -i linear -d wav -o "$work/tiny.wav" "$work/tiny.xm")")
done
for who in xmrender xmp; do
    if [ $who = xmrender ]; then times=("${ours_ms[@]}"); else times=("${xmp_ms[@]}"); fi
    printf '%s\n' "${times[@]}" | sort -n | awk -v who=$who '{ t[NR] = $1 }
        END { printf "  %-10s %9.1f ms %9.1f ms\n", who, t[1] / 1000, t[int((NR + 1) / 2)] / 1000 }'
done
