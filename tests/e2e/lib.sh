# Shared steps of the end-to-end scripts: a private virtual display (so that the scripts do
# not see each other's windows), waiting for the start question and the window, tapping keys
# as a quick finger does (press and release at once), and reading window geometry.
# Every wait is on something a person would see, is bounded, and says what was last seen when
# it gives up. Nothing a person could see fail is tried twice: an answer or a key is sent once.
set -u
# The Xvfb start is shared with the README's commands.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/setup.sh"

QV_CAPTION="Kovax 4127 - The quorvex intro"
QV_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Debian's own Python (setup.sh installs it). A python3 found first on the PATH may be a
# version manager's shim, which costs a quarter of a second of processor a call: the
# screenshots judged several times a second would take that from the show they watch.
QV_PYTHON=/usr/bin/python3
QV_PIDS=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

qv_cleanup() {
    local pid end=$((SECONDS + 5))
    # Xvfb is asked to end, so that it removes its socket and lock; whatever has not ended
    # within 5 s is killed.
    for pid in "${QV_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${QV_PIDS[@]}"; do
        while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.05; done
        kill -KILL "$pid" 2>/dev/null
    done
    return 0
}
trap qv_cleanup EXIT

# qv_display [wm|twm]: starts Xvfb on a free display number and exports it, with a window
# manager when asked (see qv_window_manager).
qv_display() {
    qv_launch_xvfb || fail "no free display for Xvfb"
    QV_PIDS+=("$QV_XVFB_PID")
    [ -z "${1:-}" ] || qv_window_manager "$1"
}

# qv_window_manager wm|twm: starts a window manager on the display: "wm" is evilwm (full
# screen needs a window manager), "twm" is twm (it iconifies a window asked to minimise).
# Waits up to 20 s until it has taken the root window's substructure redirection, which the X
# server grants to one client, the window manager: from then on every window is managed.
qv_window_manager() {
    local pid end=$((SECONDS + 20)) log
    # What the window manager says, for the message when it ends at start.
    log=$(mktemp)
    case "$1" in
        wm) evilwm -fn fixed >"$log" 2>&1 & ;;
        # twm's default fonts are not installed; its settings name "fixed" instead.
        twm) twm -f "$QV_E2E_DIR/twmrc" >"$log" 2>&1 & ;;
        *) fail "qv_window_manager: unknown window manager '$1'" ;;
    esac
    pid=$!
    QV_PIDS+=("$pid")
    while [ $SECONDS -lt $end ]; do
        xwininfo -root -events 2>/dev/null | grep -qw SubstructureRedirect && { rm -f "$log"; return 0; }
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            fail "the window manager ($1) ended at start on $DISPLAY (exit status $?): $(tr '\n' ' ' <"$log")"
        fi
        sleep 0.05
    done
    rm -f "$log"
    fail "the window manager ($1) did not take the screen within 20 s"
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

# qv_seen: one line of what is on the screen and what the intro did, for a failing wait: the
# viewable top-level windows by name, whether the intro still runs, and its last words.
qv_seen() {
    local windows state said
    windows=$(xwininfo -root -children 2>/dev/null | awk -F'"' '/"/ && !/has no name/ {print $2}' |
        while read -r name; do
            xwininfo -name "$name" 2>/dev/null | grep -q IsViewable && printf "'%s' " "$name"
        done)
    if kill -0 "${QV_PID:-0}" 2>/dev/null; then
        state="running"
    else
        state="not running"
    fi
    said=$(tail -n 2 "${QV_WORK:-/dev/null}/stderr" 2>/dev/null | tr '\n' ' ')
    echo "windows on screen: ${windows:-none}; intro: $state; its stderr: ${said:-nothing}"
}

# qv_box CAPTION [SECONDS]: waits (60 s by default: a program under Wine starts slowly) until
# a message box with that title is on screen, as a person would see it; prints its id.
qv_box() {
    local id end=$((SECONDS + ${2:-60}))
    while [ $SECONDS -lt $end ]; do
        id=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id/{print $4}')
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            echo "$id"
            return 0
        fi
        kill -0 "${QV_PID:-0}" 2>/dev/null || break
        sleep 0.1
    done
    fail "no box titled '$1' appeared; $(qv_seen)"
}

# qv_no_box CAPTION SECONDS: fails when a box with that title shows up within the time.
qv_no_box() {
    local end=$((SECONDS + $2))
    while [ $SECONDS -lt $end ]; do
        xwininfo -name "$1" >/dev/null 2>&1 && fail "unexpected box '$1'"
        sleep 0.2
    done
}

# qv_answer CAPTION KEY [LOG N]: answers the box with one quick tap of a key (Return is Yes,
# Escape is No), sent once, and waits up to 10 s for the box to go. With LOG and N (a test
# build's standard error and the box's number) a later box announced in LOG also counts as
# gone, since it can come back with the same window id.
qv_answer() {
    local id end
    id=$(qv_box "$1") || exit 1
    xdotool key --window "$id" "$2"
    end=$((SECONDS + 10))
    while [ $SECONDS -lt $end ]; do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || return 0
        if [ $# -ge 4 ] && [ "$(grep -c '^message box: ' "$3")" -gt "$4" ]; then return 0; fi
        sleep 0.1
    done
    fail "the box '$1' did not take the key $2 within 10 s; $(qv_seen)"
}

# qv_window [OLD]: waits up to 150 s (Wine included) for the intro's window (one other than
# OLD, after a switch) to be on screen and prints its id.
qv_window() {
    local id end=$((SECONDS + 150))
    while [ $SECONDS -lt $end ]; do
        id=$(xdotool search --name "^$QV_CAPTION\$" 2>/dev/null | grep -vx "${1:-none}" | tail -1)
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            echo "$id"
            return 0
        fi
        kill -0 "${QV_PID:-0}" 2>/dev/null || break
        sleep 0.1
    done
    fail "the intro's window did not appear; $(qv_seen)"
}

# qv_focus: gives the intro's window the keyboard focus, as a person clicking it would.
qv_focus() {
    local win
    win=$(xdotool search --name "^$QV_CAPTION\$" 2>/dev/null | tail -1)
    [ -n "$win" ] && xdotool windowfocus --sync "$win" 2>/dev/null
    return 0
}

# qv_press KEY...: taps the keys on the intro's window as a quick finger does: each pressed
# and released at once, with no frame drawn in between. The caller waits for what they do.
qv_press() {
    qv_focus
    xdotool key "$@"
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

# qv_wait_fullscreen WINDOW: waits up to 20 s for the window manager to hold the window in
# its full-screen state (the window's _NET_WM_STATE, as the window manager writes it).
qv_wait_fullscreen() {
    for _ in $(seq 1 100); do
        xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_FULLSCREEN' && return 0
        sleep 0.2
    done
    fail "the window manager does not hold the window full screen: $(xprop -id "$1" _NET_WM_STATE 2>&1)"
}

# qv_ended SECONDS: waits up to SECONDS for the intro to end; true with its exit code in
# QV_CODE, false while it still runs. Called directly, not in $(...): only this shell can wait
# for its child.
qv_ended() {
    local end=$((SECONDS + $1))
    while kill -0 "$QV_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
    kill -0 "$QV_PID" 2>/dev/null && return 1
    wait "$QV_PID"
    QV_CODE=$?
}

# qv_wait_exit [SECONDS]: qv_ended (within 30 s by default), failing the test when the intro
# still runs.
qv_wait_exit() {
    qv_ended "${1:-30}" || fail "the intro did not end within ${1:-30} s; $(qv_seen)"
}

# qv_wait_size FILE BYTES SECONDS WHAT: waits until FILE (a sound stream written at the pace
# it is played) holds BYTES; fails after SECONDS, saying WHAT was awaited.
qv_wait_size() {
    local size end=$((SECONDS + $3))
    while :; do
        size=$(stat -c %s "$1" 2>/dev/null || echo 0)
        [ "$size" -ge "$2" ] && return 0
        [ $SECONDS -lt $end ] || fail "$4: $size of $2 bytes within $3 s; $(qv_seen)"
        sleep 0.1
    done
}

# qv_pixel FILE X Y: the colour of a screenshot's pixel as "r,g,b".
qv_pixel() {
    /usr/bin/convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# Screenshots judged by picture.py, and hot keys checked by what they change on the screen.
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
            QV_MEASURES=$("$QV_PYTHON" "$QV_E2E_DIR/picture.py" "$shot" "$2") && {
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

# qv_toggle WINDOW KEY STATE: taps KEY once and waits up to 20 s for the picture to show
# STATE. A key that does nothing fails, with the last picture's measures.
qv_toggle() {
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key "$2"
    qv_look "$1" "$3" 20 ||
        fail "$2 did not bring '$3' within 20 s; last picture: $QV_MEASURES ($QV_WORK/not-$3.png); $(qv_seen)"
}
