#!/usr/bin/env bash
# Runs a test program under Wine with the display scaled: LogPixels (the desktop's DPI; 144 is
# 150 %, 192 is 200 %) set in the prefix for the run and taken out again afterwards, with
# QV_TEST_DPI telling the program what to expect. Wine reads the value when a program starts;
# the tests that run meanwhile would see it too, so ctest runs this one alone (RUN_SERIAL).
#
#   dpi.sh DPI PROGRAM.exe [ARGUMENTS...]
set -u
source "$(dirname "$0")/../../scripts/wine.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
    echo "dpi.sh: no Wine prefix; run 'source scripts/wine.sh && qv_wine_prefix' first" >&2
    exit 2
fi
dpi=$1
shift
key='HKCU\Control Panel\Desktop'
trap '"$QV_WINE" reg delete "$key" /v LogPixels /f >/dev/null 2>&1' EXIT
"$QV_WINE" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null || exit 2
QV_TEST_DPI=$dpi "$QV_WINE" "$@"
