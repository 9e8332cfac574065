#!/usr/bin/env bash
# The Windows ZIPs as a user downloads them:
#   - each holds exactly quorvex.exe, readme.txt and quorvex.nfo, at its top;
#   - the program is the one its name promises: a 64-bit program in -windows-x64, a 32-bit
#     one in -windows-x86; its PE header carries no link time;
#   - the two texts are plain ASCII with Windows line endings (CR LF on every line, the last
#     one too, no lone CR or LF), no line wider than 80 columns, no tab, and they name the
#     version of the ZIP's name and a release date (a lost configure variable leaves a gap);
#   - unpacked alone into an empty folder, the 64-bit program starts under Wine on a private
#     Xvfb: its start question comes up with the intro's caption, takes No, the window comes
#     up with a 640 x 480 client area, and Escape ends it with 27. (Debian's wine64 runs no 32-bit program: the x86 ZIP
#     gets the file checks only.)
#
#   zip.sh quorvex-VERSION-windows-x64.zip [quorvex-VERSION-windows-x86.zip]
#
# Uses the Wine prefix in WINEPREFIX when there is one (test.sh makes it), else makes its own.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../../scripts/wine.sh"
work=$(mktemp -d /tmp/qv-wine-zip.XXXXXX)
own_prefix=0
finish() {
    qv_cleanup
    [ $own_prefix = 1 ] && qv_wine_stop
    rm -rf "$work"
}
trap finish EXIT
status=0
bad() { echo "FAIL: $*" >&2; status=1; }

# check_text FILE NAME VERSION: the text's bytes as Notepad on any Windows shows them right.
check_text() {
    /usr/bin/python3 - "$1" "$2" "$3" <<'EOF' || status=1
import re, sys
path, name, version = sys.argv[1:]
data = open(path, "rb").read()
faults = []
if not data.endswith(b"\r\n"):
    faults.append("does not end with CR LF")
lines = data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")
for n, line in enumerate(lines, 1):
    if b"\n" in line or b"\r" in line:
        faults.append("line %d has a lone LF or CR" % n)
    if len(line) > 80:
        faults.append("line %d is %d columns wide" % (n, len(line)))
    if re.search(rb"[^\x20-\x7e]", line):
        faults.append("line %d has a byte that is not printable ASCII (a tab?)" % n)
text = data.decode("ascii", "replace")
if version not in text:
    faults.append("does not name the version %s" % version)
if not re.search(r"\b(19|20)\d\d-\d\d-\d\d\b", text):
    faults.append("names no release date")
if "@" in text:
    faults.append("holds an unreplaced @VARIABLE@")
for f in faults[:10]:
    print("FAIL: %s: %s" % (name, f), file=sys.stderr)
print("%s: %d lines, widest %d columns%s" % (name, len(lines), max(map(len, lines), default=0),
      "" if faults else ", CR LF, ASCII"))
sys.exit(1 if faults else 0)
EOF
}


# run_alone EXE: the program, alone in an empty folder, comes up under Wine and ends on Escape.
run_alone() {
    local dir=$work/alone box win
    mkdir "$dir"
    cp "$1" "$dir/"
    [ "$(ls -A "$dir")" = "quorvex.exe" ] || fail "the folder holds more than the program: $(ls -A "$dir")"
    # The display first: a prefix made here starts Wine's desktop process on it. Made before
    # there is one, that process runs without a display driver, and a program started while it
    # lives gets none either (no window, exit status 0, not a word with WINEDEBUG=-all).
    qv_display
    if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
        qv_wine_prefix || fail "no Wine prefix"
        own_prefix=1
    fi
    QV_WORK=$work
    (cd "$dir" && exec timeout -s KILL 300 "$QV_WINE" quorvex.exe) >"$work/stderr" 2>&1 &
    QV_PID=$!
    QV_PIDS+=("$QV_PID")
    box=$(qv_box "$QV_CAPTION") || exit 1
    echo "alone in a folder: the start question is up ('$(xdotool getwindowname "$box")')"
    qv_wine_focus "$box" || fail "the question box does not take the keyboard focus"
    # Escape on a Yes/No box is its cancel answer under Wine, which the program takes as No.
    xdotool key Escape
    # The box bears the window's caption: the window is looked for once the box has gone.
    for _ in $(seq 1 100); do
        xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break
        sleep 0.2
    done
    xwininfo -id "$box" 2>/dev/null | grep -q IsViewable && fail "the question box did not take Escape"
    win=$(qv_window) || exit 1
    # Wine draws the frame itself (there is no window manager) and puts the GL surface in a
    # child window, whose size is the client area.
    client=$(qv_wine_client "$win")
    [ -n "$client" ] || fail "the window has no client surface"
    read -r _ _ w h < <(qv_geometry "$client")
    [ "$w x $h" = "640 x 480" ] || fail "the client area is $w x $h, expected 640 x 480"
    echo "alone in a folder: the window is up, its client area $w x $h"
    qv_wine_focus "$win" || fail "the window does not take the keyboard focus"
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    qv_wait_exit
    [ "$QV_CODE" = 27 ] || fail "Escape ended the program with $QV_CODE, expected 27: $(tail -3 "$work/stderr")"
    echo "alone in a folder: Escape ends it with 27"
}

[ $# -ge 1 ] || fail "usage: zip.sh quorvex-VERSION-windows-x64.zip [quorvex-VERSION-windows-x86.zip]"
for zip in "$@"; do
    name=$(basename "$zip")
    [[ $name =~ ^quorvex-([0-9]+\.[0-9]+\.[0-9]+)-windows-(x64|x86)\.zip$ ]] || { bad "$name: not a Windows ZIP's name"; continue; }
    version=${BASH_REMATCH[1]}
    arch=${BASH_REMATCH[2]}
    [ -f "$zip" ] || { bad "$zip is missing"; continue; }
    entries=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
    [ "$entries" = "quorvex.exe quorvex.nfo readme.txt " ] || bad "$name holds '$entries', not quorvex.exe, quorvex.nfo and readme.txt"
    dir=$work/$arch
    mkdir -p "$dir"
    unzip -q -o "$zip" -d "$dir" || { bad "$name does not unpack"; continue; }
    format=$(x86_64-w64-mingw32-objdump -f "$dir/quorvex.exe" 2>/dev/null | awk '/file format/{print $NF}')
    want=pei-x86-64
    [ "$arch" = x86 ] && want=pei-i386
    [ "$format" = "$want" ] || bad "$name: quorvex.exe is '$format', expected $want"
    # No link time in the PE header (the linker puts the clock's there by default): the same
    # commit builds the same bytes.
    x86_64-w64-mingw32-objdump -p "$dir/quorvex.exe" 2>/dev/null | grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' ||
        bad "$name: quorvex.exe carries a link time: $(x86_64-w64-mingw32-objdump -p "$dir/quorvex.exe" 2>/dev/null | grep Time/Date)"
    echo "$name: $entries($format)"
    for text in readme.txt quorvex.nfo; do
        [ -f "$dir/$text" ] && check_text "$dir/$text" "$name: $text" "$version"
    done
    [ "$arch" = x64 ] && [ -f "$dir/quorvex.exe" ] && x64=$dir/quorvex.exe
done
[ -n "${x64:-}" ] || fail "no 64-bit program to start"
[ $status = 0 ] || exit 1
run_alone "$x64"
echo "windows zip: ok"
