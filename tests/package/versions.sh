#!/usr/bin/env bash
# --version and --help of the intro and its tools: the version printed is the project's,
# alone on standard output with status 0, even where no window system is (the intro opens
# nothing to answer); an answer that cannot be written is a failure; a near miss of the
# option is still the mistake it always was (the tools' usage and status 2; the intro, which
# ignores arguments, starts as usual and, with no window system, ends with 1).
#
#   versions.sh VERSION QUORVEX XMRENDER CAPTURE
set -u
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for program in "$@"; do
    name=$(basename "$program")
    "$program" --version >"$work/out" 2>"$work/err"
    code=$?
    [ $code = 0 ] || fail "$name --version: status $code: $(cat "$work/err")"
    [ "$(cat "$work/out")" = "$name $version" ] || fail "$name --version printed '$(cat "$work/out")', not '$name $version'"
    [ "$(wc -l <"$work/out")" = 1 ] || fail "$name --version: $(wc -l <"$work/out") lines"
    [ ! -s "$work/err" ] || fail "$name --version wrote to standard error: $(cat "$work/err")"

    "$program" --version >/dev/full 2>/dev/null
    code=$?
    [ $code = 1 ] || fail "$name --version to a full disk: status $code"

    "$program" --help >"$work/out" 2>"$work/err"
    code=$?
    [ $code = 0 ] || fail "$name --help: status $code"
    head -1 "$work/out" | grep -q "^usage: $name " || fail "$name --help: no usage line: $(head -1 "$work/out")"
    grep -q -- '--version' "$work/out" || fail "$name --help does not name --version"
    [ ! -s "$work/err" ] || fail "$name --help wrote to standard error: $(cat "$work/err")"

    # A near miss: never the version, and the status the program always gave for it.
    case $name in
        quorvex) want=1 ;;  # ignored: the start without a window system
        *) want=2 ;;
    esac
    "$program" --versio >"$work/out" 2>"$work/err"
    code=$?
    [ $code = "$want" ] || fail "$name --versio: status $code, not $want"
    ! grep -q "$version" "$work/out" || fail "$name --versio printed the version"
    echo "$name: $("$program" --version)"
done
[ $failures = 0 ] || exit 1
echo "ok: --version and --help of $*"
