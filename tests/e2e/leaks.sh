#!/usr/bin/env bash
# A whole run of the intro built with AddressSanitizer, LeakSanitizer and UBSan: the window,
# the music, ten switches between full screen and window with Space (each destroys and
# re-creates the window, its GL context, textures and timer while the music plays on), then
# Escape. It must end with 27 and no report: no leak, no invalid access, no undefined
# behaviour. This build of the intro never unloads a library (see keep_loaded.cpp), so every
# leak is reported under the library that made it; leaks inside system libraries that no call
# of ours can release are listed, with why, in the suppressions file.
source "$(dirname "$0")/lib.sh"
quorvex=$1
suppressions=$2
qv_display wm

scratch=$(mktemp -d)
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=1"
export UBSAN_OPTIONS=print_stacktrace=1
sound=$scratch/sound.raw
qv_start "$quorvex" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1

# sounds FROM COUNT: true when the COUNT bytes of the sound from byte FROM on are not all silence.
sounds() {
    [ "$(od -An -v -tx1 -j "$1" -N "$2" "$sound" 2>/dev/null | tr -d ' 0\n' | head -c 1)" ]
}

# The music starts three seconds into the show; the switches happen while it plays.
for _ in $(seq 1 100); do
    sounds 0 400000 && break
    kill -0 "$QV_PID" 2>/dev/null || break
    sleep 0.2
done
sounds 0 400000 || fail "no music reached the sound device within 20 s; $(qv_seen)"

# Each Space is tapped once; a tap that brings no new window is a fault of the intro. After
# each, the music must go on: the next second of sound the device takes is not silence.
# (Measured there rather than across the exit: the intro stops the sound at once on Escape,
# often before the device has taken its next buffer.)
for i in $(seq 1 10); do
    qv_press space
    new=$(qv_window "$win") || fail "Space (switch $i of 10) brought no new window"
    win=$new
    before=$(stat -c %s "$sound")
    # A second of sound played in the new display (the device takes it at the pace it plays).
    after=$((before + 44100 * 4))
    qv_wait_size "$sound" "$after" 30 "a second of sound after switch $i"
    sounds "$before" $((after - before)) ||
        fail "no music in the second after switch $i ($before to $after bytes written)"
done
qv_press Escape
qv_wait_exit 60
rm -rf "$scratch"
if grep -q -E 'ERROR: (LeakSanitizer|AddressSanitizer)|runtime error:' "$QV_WORK/stderr"; then
    grep -E -A25 'ERROR: (LeakSanitizer|AddressSanitizer)|runtime error:' "$QV_WORK/stderr" | head -80 >&2
    fail "the sanitizers reported a fault (above)"
fi
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27; stderr: $(tail -20 "$QV_WORK/stderr")"
grep -E 'Suppressions used|^ *[0-9]+ +[0-9]+ ' "$QV_WORK/stderr" >&2
echo "leaks: ten switches with the music playing, no leak, no invalid access, no undefined behaviour"
