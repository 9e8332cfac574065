#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the emulator of the mingw builds, so that
# ctest starts each test program through it. It uses the Wine prefix that
# scripts/wine.sh prepared (WINEPREFIX); it never sets one up itself, since that takes a
# minute and must happen once, not per test.
set -u
source "$(dirname "$0")/../../scripts/wine.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
    echo "run.sh: no Wine prefix; run 'source scripts/wine.sh && qv_wine_prefix' first" >&2
    exit 2
fi
exec "$QV_WINE" "$@"
