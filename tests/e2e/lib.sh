# Shared steps of the end-to-end scripts: a private virtual display (so that the scripts do
# not see each other's windows), waiting for the start question and the window, pressing keys
# as a person does (down, a moment, up), and reading window geometry.
# Every wait is bounded; a stuck intro is killed.
set -u
# The Xvfb start is shared with the README's commands.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/setup.sh"

QV_CAPTION="Kovax 4127 - The quorvex intro"
QV_PIDS=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

qv_cleanup() {
    local pid
    # Xvfb is asked to end, so that it removes its socket and lock; the rest is killed.
    for pid in "${QV_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    sleep 0.2
    for pid in "${QV_PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    return 0
}
trap qv_cleanup EXIT

# qv_display [wm]: starts Xvfb on a free display number (and evilwm when asked) and exports it.
qv_display() {
    qv_launch_xvfb 150 250 || fail "no free display for Xvfb"
    QV_PIDS+=("$QV_XVFB_PID")
    if [ "${1:-}" = wm ]; then
        evilwm -fn fixed >/dev/null 2>&1 &
        QV_PIDS+=("$!")
        sleep 1
    fi
}

# qv_start PROGRAM [env...]: starts the intro in the background; its pid in QV_PID, its
# standard error in $QV_WORK/stderr.
qv_start() {
    local program=$1
    shift
    QV_WORK=$(mktemp -d)
    env SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$@" timeout -s KILL 300 "$program" 2>"$QV_WORK/stderr" &
    QV_PID=$!
    QV_PIDS+=("$QV_PID")
}

# qv_box CAPTION: waits until a message box with that title is on screen; prints its id.
qv_box() {
    local id
    for _ in $(seq 1 300); do
        id=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id/{print $4}')
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            sleep 0.3
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    fail "no box titled '$1' appeared"
}

# qv_no_box CAPTION SECONDS: fails when a box with that title shows up within the time.
qv_no_box() {
    local end=$((SECONDS + $2))
    while [ $SECONDS -lt $end ]; do
        xwininfo -name "$1" >/dev/null 2>&1 && fail "unexpected box '$1'"
        sleep 0.2
    done
}

# qv_answer CAPTION KEY [LOG N]: answers the box with the keyboard (Return is Yes, Escape is
# No). A box that has just appeared may not listen yet, so the key is sent again while the box
# stays up; with LOG and N (a test build's standard error and the box's number) only while no
# later box has been announced, since a later box can come back with the same window id.
qv_answer() {
    local id
    id=$(qv_box "$1") || exit 1
    for _ in $(seq 1 10); do
        xdotool key --window "$id" "$2"
        sleep 1
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || return 0
        if [ $# -ge 4 ] && [ "$(grep -c '^message box: ' "$3")" -gt "$4" ]; then return 0; fi
    done
    fail "the box '$1' does not take the key $2"
}

# qv_window [OLD]: waits for the intro's window (one other than OLD, after a switch) and
# prints its id.
qv_window() {
    local id
    for _ in $(seq 1 750); do
        id=$(xdotool search --name "^$QV_CAPTION\$" 2>/dev/null | grep -vx "${1:-none}" | tail -1)
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    fail "the intro's window did not appear"
}

# qv_press KEY...: holds each key for a moment, as a person does, on the intro's window
# (given the focus first, as a person clicking it would).
qv_press() {
    local key win
    win=$(xdotool search --name "^$QV_CAPTION\$" 2>/dev/null | tail -1)
    [ -n "$win" ] && xdotool windowfocus --sync "$win" 2>/dev/null
    for key in "$@"; do
        xdotool keydown "$key"
        sleep 0.3
        xdotool keyup "$key"
        sleep 0.3
    done
}

# qv_geometry WINDOW: prints "x y width height" of the window's client area on the screen.
qv_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
        /^  Width/{w=$NF} /^  Height/{h=$NF} END{print x, y, w, h}'
}

# qv_wait_geometry WINDOW "x y w h"|"* * w h": waits up to 20 s for the geometry.
qv_wait_geometry() {
    local now
    for _ in $(seq 1 100); do
        now=$(qv_geometry "$1" 2>/dev/null)
        # shellcheck disable=SC2254
        case "$now" in $2) return 0 ;; esac
        sleep 0.2
    done
    fail "window geometry is '$now', expected '$2'"
}

# qv_wait_exit: waits (bounded by the timeout the intro runs under) for it to end; its exit
# code in QV_CODE. Called directly, not in $(...): only this shell can wait for its child.
qv_wait_exit() {
    wait "$QV_PID"
    QV_CODE=$?
}

# qv_pixel FILE X Y: the colour of a screenshot's pixel as "r,g,b".
qv_pixel() {
    /usr/bin/convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# Screenshots judged by picture.py, and hot keys checked by what they change on the screen.
QV_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# qv_shot WINDOW FILE: a screenshot of the window as an 8-bit binary PPM.
qv_shot() {
    import -window "$1" -depth 8 "ppm:$2"
}

# qv_look WINDOW STATE SECONDS: takes screenshots of the 640 x 480 window until picture.py
# says one shows STATE (see its list); false after SECONDS, with the last measures in
# QV_MEASURES and the last picture kept as $QV_WORK/not-STATE.png.
qv_look() {
    local shot=$QV_WORK/shot.ppm end=$((SECONDS + $3))
    QV_MEASURES=none
    while :; do
        kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended while waiting for '$2'"
        if qv_shot "$1" "$shot" 2>/dev/null; then
            QV_MEASURES=$(python3 "$QV_E2E_DIR/picture.py" "$shot" "$2") && {
                echo "$2: $QV_MEASURES"
                return 0
            }
        fi
        if [ $SECONDS -ge $end ]; then
            /usr/bin/convert "$shot" "$QV_WORK/not-$2.png" 2>/dev/null
            return 1
        fi
        sleep 0.3
    done
}

# qv_await WINDOW STATE SECONDS: qv_look, failing the test when the state does not show.
qv_await() {
    qv_look "$@" || fail "no '$2' within $3 s; last picture: $QV_MEASURES ($QV_WORK/not-$2.png)"
}

# qv_toggle WINDOW KEY STATE: presses KEY and waits for the picture to show STATE. The key
# is held for 0.4 s, in one xdotool call so that no process start stretches it into the
# auto-repeat (after 0.66 s), which would act again. On a machine drawing a few frames a
# second a press can fall between two looks at the keys and be lost, as it would for a
# person; then the key is pressed again, up to three times, each retry said on stderr. A key
# that does nothing fails.
qv_toggle() {
    local attempt
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$1" 2>/dev/null
        xdotool keydown "$2" sleep 0.4 keyup "$2"
        qv_look "$1" "$3" 10 && return 0
        echo "note: $2 pressed, no '$3' within 10 s (attempt $attempt)" >&2
    done
    fail "$2 did not bring '$3' after three presses; last picture: $QV_MEASURES ($QV_WORK/not-$3.png)"
}
