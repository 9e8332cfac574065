#!/usr/bin/env bash
# Sets everything up and runs every test, headless: the full build (unit, render and
# end-to-end tests under a private Xvfb), the AddressSanitizer/UBSan build of the unit
# tests and of the intro (a whole run with display switches and music: no leak), the
# ThreadSanitizer build of the output's thread tests, a bounded fuzz run, the web page in
# headless chromium (its pictures, sound, keys and GL layer; with the end-to-end tests), and
# the Windows program: both shipped cross builds (their imports, symbols and icon), the unit
# tests under Wine (a tree of their own, with the posix thread model they need), the
# 64-bit program under Wine, and the two ZIPs a user downloads (the program starting alone).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

# Everything: the intro and its tour, the page, the tests, and the release's steps, which
# the package tests take (building and checking the Debian package, unpacking the ZIPs).
qv_install_packages intro tour web test release
qv_build build full
qv_build build-asan asan
qv_build build-tsan tsan
CC=clang CXX=clang++ qv_build build-fuzz fuzz
qv_build_preset mingw-x64
qv_build_preset mingw-x64-tests
qv_build_preset mingw-i686
# The web page, which the end-to-end tests load into chromium.
qv_build_preset web

qv_start_xvfb
# No sound card here: tests that need a device choose SDL's disk driver themselves.
export SDL_AUDIODRIVER=dummy
# The web preset was built above: the page's tests run, and a missing page fails them.
export QV_WEB_REQUIRED=1

status=0
ctest --test-dir build --output-on-failure -j2 -LE e2e || status=1
# The end-to-end scripts drive a real X server and window with real-time waits: they run on
# their own, one at a time. A failure counts at once: nothing is tried twice.
ctest --test-dir build --output-on-failure -L e2e || status=1
ctest --test-dir build-asan --output-on-failure -j2 -L unit || status=1
ctest --test-dir build-asan --output-on-failure -L e2e || status=1
ctest --test-dir build-tsan --output-on-failure -L tsan || status=1
ctest --test-dir build-fuzz --output-on-failure -L fuzz || status=1
# The Debian package made from the full tree, installed into a throwaway root and purged.
bash tests/package/package.sh build || status=1

# The Windows program. A private Wine prefix, made once for the unit tests and the program.
bash tests/wine/imports.sh build-mingw-x64/shell/quorvex.exe build-mingw-i686/shell/quorvex.exe || status=1
source scripts/wine.sh
trap 'qv_wine_stop; kill $QV_XVFB_PID 2>/dev/null || true' EXIT
if qv_wine_prefix; then
    ctest --test-dir build-mingw-x64-tests --output-on-failure -j2 -L wine || status=1
    bash tests/wine/e2e.sh build-mingw-x64/shell/quorvex.exe build/shell/quorvex build/tools/xmrender/xmrender \
        resources/quorvex.xm || status=1
    # The ZIPs a user downloads: their three files and texts, and the program alone in a folder.
    for tree in build-mingw-x64 build-mingw-i686; do (cd $tree && cpack >/dev/null) || status=1; done
    bash tests/wine/zip.sh build-mingw-x64/quorvex-*-windows-x64.zip build-mingw-i686/quorvex-*-windows-x86.zip || status=1
else
    status=1
fi
exit $status
