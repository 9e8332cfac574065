#!/usr/bin/env bash
# Sets everything up and runs every test, headless: the full build (unit, render and
# end-to-end tests under a private Xvfb), the AddressSanitizer/UBSan build of the unit
# tests, the ThreadSanitizer build of the output's thread tests, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

qv_install_packages
qv_build build full
qv_build build-asan asan
qv_build build-tsan tsan
CC=clang CXX=clang++ qv_build build-fuzz fuzz

qv_start_xvfb
# No sound card here: tests that need a device choose SDL's disk driver themselves.
export SDL_AUDIODRIVER=dummy

status=0
ctest --test-dir build --output-on-failure -j2 -LE e2e || status=1
# The end-to-end scripts drive a real X server and window with real-time waits: they run on
# their own, one at a time, and one that fails is tried once more (a second failure counts).
ctest --test-dir build --output-on-failure -L e2e --repeat until-pass:2 || status=1
ctest --test-dir build-asan --output-on-failure -j2 -L unit || status=1
ctest --test-dir build-tsan --output-on-failure -L tsan || status=1
ctest --test-dir build-fuzz --output-on-failure -L fuzz || status=1
exit $status
