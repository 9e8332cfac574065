#!/usr/bin/env bash
# xmrender as a user meets it: a file it cannot read, load or write gives one line of error
# and status 1, a wrong command line status 2, --help a description; a module renders to a
# WAV whose header and size say exactly the length asked for, and "-" streams the same sound
# (WAV or raw) to standard output or reads the module from standard input. It is an offline
# program: no window-system, GL or sound library is loaded with it.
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

# Files that cannot be read, loaded or written: status 1 and exactly one line naming the file.
while IFS='|' read -r what input output message; do
    "$xmrender" "$input" "$output" >"$work/out" 2>"$work/err"
    code=$?
    [ $code = 1 ] || fail "$what: status $code"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "$what: $(wc -l <"$work/err") lines: $(cat "$work/err")"
    grep -q "^xmrender: $message" "$work/err" || fail "$what: unexpected message: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$what: wrote to standard output"
done <<CASES
missing file|$work/missing.xm|$work/missing.wav|cannot read $work/missing.xm: No such file
a folder|$work|$work/folder.wav|cannot read $work: Is a directory
an empty file|/dev/null|-|cannot load /dev/null: not an Extended Module
unwritable output|$module|$work/no/such/folder/out.wav|cannot write $work/no/such/folder/out.wav: No such file
CASES

# Wrong command lines: status 2 and the usage; --help: status 0 and the usage on stdout.
for args in "" "$module" "--seconds" "--seconds 0 $module x.wav" "--passes 0 $module x.wav" \
    "--bogus $module x.wav" "$module a.wav b.wav"; do
    # shellcheck disable=SC2086
    "$xmrender" $args >"$work/out" 2>"$work/err"
    code=$?
    [ $code = 2 ] || fail "arguments '$args' gave status $code"
    grep -q '^usage: xmrender ' "$work/err" || fail "arguments '$args' gave no usage: $(cat "$work/err")"
done
"$xmrender" --help >"$work/out" 2>"$work/err" || fail "--help failed"
grep -q '^usage: xmrender ' "$work/out" && grep -q -- '--raw' "$work/out" && [ ! -s "$work/err" ] ||
    fail "--help printed: $(cat "$work/out" "$work/err")"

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

# The same render streamed: a WAV through a pipe (its length is known from --seconds), raw
# samples, and the module read from standard input.
"$xmrender" --seconds 1.5 "$module" - 2>"$work/err" | cat >"$work/piped.wav"
cmp -s "$work/out.wav" "$work/piped.wav" || fail "WAV on standard output differs: $(cat "$work/err")"
"$xmrender" --raw --seconds 1.5 "$module" - 2>"$work/err" | cat >"$work/out.raw"
tail -c +45 "$work/out.wav" | cmp -s - "$work/out.raw" || fail "raw output differs: $(cat "$work/err")"
"$xmrender" --seconds 1.5 - "$work/stdin.wav" <"$module" 2>"$work/err" || fail "stdin: $(cat "$work/err")"
cmp -s "$work/out.wav" "$work/stdin.wav" || fail "module from standard input renders differently"
# By passes the length is known only at the end: a pipe gets a header with the largest
# length, a file redirected to standard output gets the real one.
"$xmrender" --passes 1 "$module" - >"$work/pass.wav" 2>"$work/err" || fail "pass: $(cat "$work/err")"
"$xmrender" --passes 1 "$module" "$work/pass_file.wav" 2>"$work/err" || fail "pass: $(cat "$work/err")"
cmp -s "$work/pass.wav" "$work/pass_file.wav" || fail "a pass redirected to a file differs from a pass to a file"
"$xmrender" --passes 1 "$module" - 2>"$work/err" | cat >"$work/pass_piped.wav"
cmp -s <(tail -c +45 "$work/pass.wav") <(tail -c +45 "$work/pass_piped.wav") || fail "piped pass differs"
[ "$(od -An -tx1 -j40 -N4 "$work/pass_piped.wav" | tr -d ' ')" = dbffffff ] ||
    fail "piped pass: data size is not the largest"
echo "xmrender cli: ok"
