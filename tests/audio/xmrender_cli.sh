#!/usr/bin/env bash
# xmrender as a user meets it: a file it cannot load gives one line of error and status 1; a
# module renders to a WAV whose header and size say exactly the length asked for. It is an
# offline program: no window-system, GL or sound library is loaded with it.
set -u
xmrender=$1
module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

libraries=$(ldd "$xmrender") || fail "ldd failed on $xmrender"
if grep -Ei 'libSDL|libX|libxcb|libGL|libEGL|libOpenGL|libGLU|libwayland|libdrm|libasound|libpulse|libdbus' \
    <<<"$libraries" >"$work/unwanted"; then
    fail "xmrender loads $(tr -s ' \t\n' ' ' <"$work/unwanted")"
fi

printf 'this is not a module' >"$work/junk.xm"
"$xmrender" "$work/junk.xm" "$work/junk.wav" 2>"$work/err"
code=$?
[ $code = 1 ] || fail "junk input gave status $code"
[ "$(wc -l <"$work/err")" = 1 ] || fail "junk input gave $(wc -l <"$work/err") lines: $(cat "$work/err")"
grep -q "^xmrender: cannot load $work/junk.xm: " "$work/err" || fail "unexpected message: $(cat "$work/err")"

"$xmrender" "$work/missing.xm" "$work/missing.wav" 2>"$work/err"
[ $? = 1 ] && grep -q "^xmrender: cannot read $work/missing.xm: " "$work/err" || fail "missing file: $(cat "$work/err")"

"$xmrender" --seconds 1.5 "$module" "$work/out.wav" 2>"$work/err" || fail "render failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "a render to a file (not a terminal) printed: $(cat "$work/err")"
size=$(stat -c %s "$work/out.wav")
[ "$size" = $((44 + 66150 * 4)) ] || fail "1.5 s gave $size bytes"
header=$(od -An -tx1 -N44 "$work/out.wav" | tr -d ' \n')
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
# RIFF and its size, WAVEfmt , 16, PCM, 2 channels, 44100, 176400 bytes/s, align 4, 16 bits,
# data and its size
expected=52494646$(le32 $((size - 8)))57415645666d7420100000000100020044ac000010b102000400100064617461$(le32 $((size - 44)))
[ "$header" = "$expected" ] || fail "header $header"
echo "xmrender cli: ok"
