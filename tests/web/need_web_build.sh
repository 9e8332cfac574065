#!/usr/bin/env bash
# The page's tests run against the web preset's build (build-web/), which the full build does
# not make. Runs the test's command when what it needs of that build is there; without it the
# test is skipped (exit 77, the tests' SKIP_RETURN_CODE) with how to build it. test.sh, which
# builds the web preset first, sets QV_WEB_REQUIRED=1: a missing page is then a failure.
#
#   need_web_build.sh FILE... -- COMMAND [ARGS...]
missing=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    [ -e "$1" ] || missing+=("$1")
    shift
done
[ "${1:-}" = "--" ] || { echo "usage: need_web_build.sh FILE... -- COMMAND [ARGS...]" >&2; exit 2; }
shift
if [ ${#missing[@]} -gt 0 ]; then
    echo "the web preset's build is missing: ${missing[*]}"
    echo "build it first (source scripts/setup.sh; qv_build_preset web), then run this test again"
    if [ "${QV_WEB_REQUIRED:-0}" = 1 ]; then
        echo "FAIL: QV_WEB_REQUIRED=1: the page's tests must run, not skip"
        exit 1
    fi
    exit 77
fi
exec "$@"
