#!/usr/bin/env bash
# The one release command: builds everything a release ships from the committed source and
# leaves it in dist/, and nothing else there:
#
#   quorvex_<version>_amd64.deb, quorvex-<version>-linux-x86_64.tar.gz   (CPack DEB and TGZ)
#   quorvex-<version>-windows-x64.zip, quorvex-<version>-windows-x86.zip (CPack ZIP)
#   quorvex-<version>-web.zip          the page's files (build-release-web/web/)
#   quorvex-<version>-1080p60.mp4      the capture tool: 1920 x 1080, 60 fps, one pass
#   quorvex-<version>-screenshot.png   the show at 29.5 s: letterbox, logo, tags and a page
#   SHA256SUMS                         sha256sum of the others, sorted by name
#
#   scripts/release.sh [--partial]
#
# Its own build trees (build-release for Linux, build-release-mingw-x64, -mingw-i686 and
# -web from the CMake presets) are configured and built as needed, so a second run only
# packs again. Run twice from one commit it gives the same bytes in every file but the video:
# SOURCE_DATE_EPOCH is the commit's time for every step, the compilers map the source path
# away (-ffile-prefix-map), archives list their entries in a fixed order at fixed times.
# (The video is made the same way each time too; its frames and sound are the same, which
# `ffmpeg -f framemd5` on two of them shows, but this script promises no more for its bytes.)
#
# Prints a line for each step with its time and the whole run's time at the end. A step that
# fails stops the run with a non-zero exit status, naming the step and showing the end of its
# log (the logs are in build-release-logs/).
#
# A tree with changes that are not committed is refused: the release would not be the commit
# it names. --partial is for trying the command out on such a tree: it goes on, and says at
# the end that dist/ is not a release.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
partial=0
for arg in "$@"; do
    case "$arg" in
        --partial) partial=1 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "release.sh: unknown option '$arg' (--partial, --help)" >&2; exit 2 ;;
    esac
done
source scripts/setup.sh

version=$(sed -n 's/^project(quorvex VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
dist=$src/dist
logs=$src/build-release-logs
jobs=${QV_JOBS:-$(nproc)}

# Every step the same way: the commit's time, UTC, the C locale's sorting, files readable by all.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
# The compilers map the source and build trees' paths away (the top CMakeLists), so that
# another checkout of the commit builds the same bytes. ccache is used when installed, but
# with the full paths in its keys (no CCACHE_BASEDIR): an object made from another tree
# could carry that tree's relative paths into the build ID.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    unset CCACHE_BASEDIR
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

steps=8
n=0
run_start=$(date +%s.%N)
notes=()
# step TITLE FUNCTION: runs FUNCTION with its output in a log of its own, and prints the
# step's line with its time; on failure the end of the log, and the run ends.
step() {
    local title=$1 fn=$2 start log status
    n=$((n + 1))
    log=$logs/$(printf '%02d' $n)-$fn.log
    printf '[%d/%d] %s ... ' $n $steps "$title"
    start=$(date +%s.%N)
    set +e
    ( set -euo pipefail; "$fn" ) >"$log" 2>&1
    status=$?
    set -e
    local took
    took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    if [ $status -ne 0 ]; then
        echo "FAILED after $took s"
        echo "---- the end of $log:" >&2
        tail -n 30 "$log" >&2
        echo "release.sh: step $n/$steps ($title) failed (exit status $status); dist/ is incomplete" >&2
        exit 1
    fi
    # A step may say one line about what it did: the last line of its log that starts with "=>".
    local said
    said=$(grep '^=> ' "$log" | tail -1 | cut -c4- || true)
    echo "$took s${said:+ ($said)}"
}
# size FILE: its size in bytes with thousands separated.
size() { stat -c %s "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

# The steps. Each runs in a subshell with -e: the first failing command fails the step.

linux_build() {
    qv_configure build-release full "${launcher[@]}"
    cmake --build build-release -j"$jobs"
}

linux_packages() {
    cd build-release
    rm -f ./*.deb ./*.tar.gz
    cpack -G "DEB;TGZ"
    if ! ls ./*.deb >/dev/null 2>&1 || ! ls ./*.tar.gz >/dev/null 2>&1; then
        echo "cpack -G \"DEB;TGZ\" did not make a .deb and a .tar.gz"
        exit 1
    fi
    cp ./*.deb ./*.tar.gz "$dist/"
    local list=() f
    for f in "$dist"/*.deb "$dist"/*.tar.gz; do list+=("$(basename "$f"), $(size "$f") bytes"); done
    echo "=> $(IFS=';'; echo "${list[*]}" | sed 's/;/; /g')"
}

# windows_zip PRESET ARCH: the Windows program's tree of the preset and its ZIP.
windows_zip() {
    local tree=build-release-$1 zip=quorvex-$version-windows-$2.zip
    if ! cmake --preset "$1" -B "$tree" "${launcher[@]}"; then
        # A tree that found the compilers of another thread model is configured afresh, once.
        cmake --fresh --preset "$1" -B "$tree" "${launcher[@]}"
    fi
    cmake --build "$tree" -j"$jobs" --target quorvex
    rm -f "$tree"/quorvex-*.zip
    (cd "$tree" && cpack -G ZIP)
    [ -f "$tree/$zip" ] || { echo "cpack made no $zip:"; ls "$tree"/*.zip; exit 1; }
    cp "$tree/$zip" "$dist/"
    echo "=> $zip, $(size "$dist/$zip") bytes"
}
windows_x64() { windows_zip mingw-x64 x64; }
windows_x86() { windows_zip mingw-i686 x86; }

web_zip() {
    local tree=build-release-web zip=quorvex-$version-web.zip
    export NODE_PATH=/usr/share/nodejs
    cmake --preset web -B "$tree"
    cmake --build "$tree" -j"$jobs" --target quorvex
    # The folder's files at the ZIP's top, sorted by name, each at the commit's time with the
    # same mode, deflated: no trace of when or by whom it was packed.
    /usr/bin/python3 - "$tree/web" "$dist/$zip" <<'EOF'
import os, sys, time, zipfile
folder, out = sys.argv[1:]
when = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]  # ZIP starts at 1980
names = sorted(os.path.relpath(os.path.join(d, f), folder).replace(os.sep, "/")
               for d, _, files in os.walk(folder) for f in files)
if not names:
    sys.exit("no files in " + folder)
with zipfile.ZipFile(out, "w") as z:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=when)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o100644 << 16
        info.create_system = 3  # Unix, for the mode
        with open(os.path.join(folder, name), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
print("=> %s: %s" % (os.path.basename(out), " ".join(names)))
EOF
}

video() {
    local out=$dist/quorvex-$version-1080p60.mp4
    build-release/tools/capture/capture --size 1920x1080 --fps 60 --passes 1 "$out" </dev/null
    echo "=> $(basename "$out"), $(size "$out") bytes, $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out") s"
}

# The show at 29.5 s: the letterbox with logo and tags, the first page typed in, over the
# tunnel. The capture tool draws it as in the video (frame k is second k / fps at any rate),
# as a lossless PNG of its own, not a decoded frame of the video.
screenshot() {
    local frames=build-release/screenshot-frames out=$dist/quorvex-$version-screenshot.png
    rm -rf "$frames"
    build-release/tools/capture/capture --size 1920x1080 --fps 2 --seconds 30 --frames "$frames" </dev/null
    cp "$frames/frame_000059.png" "$out"
    echo "=> $(basename "$out"), $(size "$out") bytes"
}

checksums() {
    cd "$dist"
    local files
    files=$(ls -1 | grep -vx SHA256SUMS | sort)
    # shellcheck disable=SC2086
    sha256sum -- $files >SHA256SUMS
    echo "=> $(echo "$files" | wc -l) files"
}

if [ $partial = 0 ] && [ -n "$(git status --porcelain)" ]; then
    echo "release.sh: the tree has changes that are not committed (git status); commit them," >&2
    echo "or try the command out with --partial" >&2
    exit 1
fi
qv_install_packages intro web release
rm -rf "$dist" "$logs"
mkdir -p "$dist" "$logs"
echo "Quorvex $version, commit $(git log -1 --format='%h of %cd' --date=format:'%Y-%m-%d %H:%M UTC')" \
    "(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)$([ $partial = 1 ] && echo ', --partial')"

step "Linux build (build-release)" linux_build
step "Linux packages (.deb, .tar.gz)" linux_packages
step "Windows 64-bit ZIP" windows_x64
step "Windows 32-bit ZIP" windows_x86
step "Web page ZIP" web_zip
step "Video, 1920 x 1080 at 60 fps" video
step "Screenshot" screenshot
step "SHA256SUMS" checksums

total=$(awk -v a="$run_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "dist/:"
(cd "$dist" && for f in *; do printf '  %-40s %12s bytes\n' "$f" "$(size "$f")"; done)
echo "Done in $total s (load average now $(cut -d' ' -f1-3 /proc/loadavg))."
if [ $partial = 1 ] && [ -n "$(git status --porcelain)" ]; then
    echo "PARTIAL (--partial): dist/ is not a release; built from a tree with uncommitted changes."
fi
