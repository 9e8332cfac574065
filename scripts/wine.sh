# Wine for the Windows program's tests: the launcher, the environment, and a private prefix.
# Sourced by test.sh, the Windows end-to-end script and tests/wine/run.sh.

# Debian's wine64 package puts the loader under /usr/lib/wine; the `wine` package would add
# launchers on the PATH, which are not needed.
if command -v wine64 >/dev/null 2>&1; then
    QV_WINE=$(command -v wine64)
else
    QV_WINE=/usr/lib/wine/wine64
fi
QV_WINESERVER=/usr/lib/wine/wineserver64
command -v wineserver >/dev/null 2>&1 && QV_WINESERVER=$(command -v wineserver)
# No debug chatter, and no offer to install Wine's .NET and HTML runtimes.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's PulseAudio driver asks the server for a 30 ms stream, which runs dry whenever the
# rasteriser takes both cores (6 to 155 underruns a minute measured here); 60 ms held it to
# about one a minute. For the Wine process that plays sound only (PULSE_LATENCY_MSEC on its
# command line), not exported: programs started beside it keep their own latency.
QV_WINE_PULSE_LATENCY_MSEC=60

# qv_wine_prefix: a new Wine prefix in a temporary folder, initialised once (about a minute
# the first time), exported as WINEPREFIX; its wine server stays up until qv_wine_stop.
qv_wine_prefix() {
    QV_WINE_DIR=$(mktemp -d /tmp/qv-wine.XXXXXX)
    export WINEPREFIX=$QV_WINE_DIR/prefix
    mkdir -p "$WINEPREFIX"
    # One server for the set-up and all the runs that follow, instead of one per program
    # start; started first, since it refuses to start beside a running one.
    "$QV_WINESERVER" -p || { echo "could not start the wine server" >&2; return 1; }
    # Bounded: a prefix that cannot be made within five minutes will not be made.
    if ! timeout -s KILL 300 "$QV_WINE" wineboot -i >"$QV_WINE_DIR/wineboot.log" 2>&1; then
        echo "wineboot failed:" >&2
        tail -20 "$QV_WINE_DIR/wineboot.log" >&2
        return 1
    fi
}

# qv_wine_stop: ends this prefix's wine server and removes the prefix.
qv_wine_stop() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    "$QV_WINESERVER" -k 2>/dev/null
    "$QV_WINESERVER" -w 2>/dev/null
    rm -rf "${QV_WINE_DIR:-/nonexistent}"
    return 0
}

# qv_wine_focus WINDOW: gives WINDOW the keyboard focus, as a person clicking it would (there is
# no window manager to do it), and checks that it has it: the window itself or a window in it.
qv_wine_focus() {
    local now
    timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null
    for _ in $(seq 1 50); do
        now=$(xdotool getwindowfocus 2>/dev/null)
        if [ -n "$now" ] && { [ "$now" = "$(($1))" ] || xwininfo -id "$1" -tree 2>/dev/null | grep -q "$(printf '0x%x' "$now") "; }; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# qv_wine_client WINDOW: the child window Wine puts the program's GL surface in (its size is
# the client area; Wine draws the frame itself), up to 20 s after the window appears; prints
# nothing when there is none by then.
qv_wine_client() {
    local client
    for _ in $(seq 1 100); do
        client=$(xwininfo -id "$1" -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ .*[0-9]+x[0-9]+\+/{print $1; exit}')
        [ -n "$client" ] && break
        sleep 0.2
    done
    echo "$client"
}
