#!/usr/bin/env bash
# Processor time the Windows program takes under Wine, as a person leaves it running: in its
# 640 x 480 window, full screen, and full screen minimised, MEASURE seconds each, on a private Xvfb with twm (which
# iconifies a window asked to minimise, as a taskbar does). Prints per program and state the
# processor time (user + system of the Wine process, from /proc/PID/stat) as a share of one
# core. Several programs are measured in turns (an older build beside the new one, say).
#
#   tests/wine/cpu_time.sh QUORVEX.exe [QUORVEX_BEFORE.exe...]
#       (environment: MEASURE=20 RUNS=1; WINEPREFIX, else a prefix of its own;
#        QV_XVFB_FIRST/QV_XVFB_LAST, the display numbers to take one from)
#
# Not part of ./test.sh: the figures depend on the machine and on what else it is doing. No
# sound server is started, so every program runs silent alike.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../../scripts/wine.sh"
MEASURE=${MEASURE:-20}
RUNS=${RUNS:-1}
ticks=$(getconf CLK_TCK)

own_prefix=0
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
    qv_wine_prefix || fail "no Wine prefix"
    own_prefix=1
fi
trap 'qv_cleanup; [ $own_prefix = 1 ] && qv_wine_stop' EXIT
qv_launch_xvfb "${QV_XVFB_FIRST:-150}" "${QV_XVFB_LAST:-250}" || fail "no free display for Xvfb"
QV_PIDS+=("$QV_XVFB_PID")
qv_window_manager twm

# cpu_ticks PID: user + system time of the process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# share PID: the process's processor time over MEASURE seconds, in % of one core.
share() {
    local before after start end
    before=$(cpu_ticks "$1")
    start=$(date +%s.%N)
    sleep "$MEASURE"
    after=$(cpu_ticks "$1")
    end=$(date +%s.%N)
    printf "%5.1f" "$(echo "100 * ($after - $before) / $ticks / ($end - $start)" | bc -l)"
}

# start PROGRAM.exe ANSWER: starts the program, answers its question (Return: full screen,
# Escape: a window) and waits for its window (in WINDOW) and its Wine process (in PID).
start() {
    (cd "$(dirname "$1")" && exec timeout -s KILL 600 "$QV_WINE" "$(basename "$1")") >/dev/null 2>&1 &
    QV_PID=$!
    QV_PIDS+=("$QV_PID")
    qv_answer "$QV_CAPTION" "$2"
    WINDOW=$(qv_window) || exit 1
    # The Wine process itself: timeout's child, which Wine's loader became.
    PID=$(pgrep -P "$QV_PID" | head -n 1)
    [ -n "$PID" ] || fail "no Wine process under $QV_PID"
    sleep 5  # past the start
}

stop() {
    qv_focus
    xdotool key Escape
    qv_wait_exit 60
}

# measure PROGRAM.exe: the window, then full screen and full screen minimised; one line. (The
# framed window has no minimise box, and Wine minimises only a window that has one when the
# window manager iconifies it; full screen has one, for the taskbar.)
measure() {
    local windowed full minimised
    start "$1" Escape
    windowed=$(share "$PID")
    stop
    start "$1" Return
    full=$(share "$PID")
    xdotool windowminimize --sync "$WINDOW" 2>/dev/null || fail "the display was not minimised"
    sleep 2
    minimised=$(share "$PID")
    xdotool windowmap --sync "$WINDOW" 2>/dev/null
    stop
    printf "  %-55s window %s %%   full screen %s %%   minimised %s %% of a core   (load %s)\n" "$1" \
        "$windowed" "$full" "$minimised" "$(cut -d' ' -f1 /proc/loadavg)"
}

echo "wine cpu_time: $MEASURE s per state; $(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$RUNS"); do
    for exe in "$@"; do measure "$(realpath "$exe")"; done
done
