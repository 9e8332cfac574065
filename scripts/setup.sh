# Shared set-up of the README's two commands: install what a fresh Debian 12 machine lacks,
# then configure and build one flavour of the tree. Sourced by run.sh and test.sh.
#
# Packages come in needs, one list each, so that each command installs only what it uses:
#   intro   - building the intro and running it (./run.sh with a display)
#   tour    - ./run.sh's headless tour, when there is no display
#   web     - ./run.sh --web: the page with Emscripten, served on this machine
#   test    - ./test.sh's builds and tests beyond the above
#   release - the release command: the Debian package, the ZIPs, the Windows programs, the
#             page and the video
# qv_install_packages takes the needs (qv_install_packages intro tour).
#
# Dry run: with QV_SETUP_DRY_RUN=1 every package reads as missing: qv_install_packages prints
# the apt-get line it would run for the needs it is given, and the script that called it
# ends there (exit status 0), installing and building nothing. For instance
#   QV_SETUP_DRY_RUN=1 ./run.sh        QV_SETUP_DRY_RUN=1 ./run.sh --web
#   QV_SETUP_DRY_RUN=1 ./test.sh

# The intro includes SDL2's, GL's, GLU's, GLX's and Xlib's headers itself (Xlib is opened at
# run time, for the full-screen state, and not linked).
QV_NEED_INTRO=(cmake g++ make pkg-config libsdl2-dev libgl-dev libglx-dev libglu1-mesa-dev
  libx11-dev)
# The tour: a virtual display with a software GL, the fonts of the start question, the keys
# and window look-ups, screenshots and the pictures' judge, the sound turned into a WAV, and
# the clock arithmetic.
QV_NEED_TOUR=(xvfb libgl1-mesa-dri xfonts-base xdotool x11-utils imagemagick python3 sox bc)
# The page: Emscripten and the acorn parser its optimiser loads, the CMake preset, and the
# server run.sh starts.
QV_NEED_WEB=(cmake make emscripten node-acorn python3)
# Tests (GoogleTest, the capture tool's EGL, the X probes, zlib for the artwork's PNGs,
# window managers), benchmarks, the fuzz build with clang, the Windows builds under Wine, the
# page in chromium, a real sound server, a loaded machine, and the pictures' and sounds'
# checks (numpy, ffmpeg, the icon's tools).
QV_NEED_TEST=(libgtest-dev googletest libbenchmark-dev libegl-dev libxfixes-dev zlib1g-dev
  evilwm twm clang libclang-rt-14-dev g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64
  chromium pulseaudio pulseaudio-utils stress-ng python3-numpy ffmpeg icoutils)
# The release (with the intro's list): the Debian package (CPack's DEB needs dpkg-dev and
# file, lintian and desktop-file-utils check it), the ZIPs, the Windows programs, the page,
# and the video through the capture tool (EGL) and ffmpeg. The package and the capture tool
# come from the full flavour's tree, which configures only with GoogleTest, the X probes'
# Xfixes and zlib there.
QV_NEED_RELEASE=(dpkg-dev file fakeroot lintian desktop-file-utils zip unzip
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 emscripten node-acorn libegl-dev ffmpeg
  libgtest-dev libxfixes-dev zlib1g-dev)

# qv_packages NEED...: the packages of the needs, each once, in the order of the lists.
qv_packages() {
  local need list p seen=" "
  for need in "$@"; do
    case "$need" in
      intro | tour | web | test | release) ;;
      *) echo "qv_packages: unknown need '$need' (intro, tour, web, test or release)" >&2; return 1 ;;
    esac
    list="QV_NEED_${need^^}[@]"
    for p in "${!list}"; do
      [[ "$seen" == *" $p "* ]] && continue
      seen+="$p "
      echo "$p"
    done
  done
}

# qv_install_packages [NEED...]: installs the needs' missing packages (as root), or prints the
# apt-get line and fails (not root). In a dry run (QV_SETUP_DRY_RUN=1, see above) it prints
# the line it would run for all of them and ends the calling script.
qv_install_packages() {
  # Without needs named, all of them (what every command together needs).
  [ $# -gt 0 ] || set -- intro tour web test release
  local missing=() wanted=() list p
  list=$(qv_packages "$@") || return 1
  mapfile -t wanted <<<"$list"
  if [ "${QV_SETUP_DRY_RUN:-0}" = 1 ]; then
    echo "Dry run ($*): every package reads as missing; nothing is installed or built."
    if [ "$(id -u)" -ne 0 ]; then
      echo "  sudo apt-get update && sudo apt-get install -y ${wanted[*]}"
    else
      echo "  apt-get update -qq && apt-get install -y -qq --no-install-recommends ${wanted[*]}"
    fi
    exit 0
  fi
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  local tries=0
  export DEBIAN_FRONTEND=noninteractive
  until apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; do
    tries=$((tries + 1))
    [ $tries -ge 20 ] && { echo "apt-get failed" >&2; return 1; }
    echo "apt-get busy or failed; retrying in 15 s" >&2
    sleep 15
  done
}

# qv_configure DIR FLAVOUR [extra cmake args...]: configures a build tree (log in DIR.configure.log).
qv_configure() {
  local dir=$1 flavour=$2
  shift 2
  cmake -S . -B "$dir" -DQV_FLAVOUR="$flavour" "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}

# qv_build DIR FLAVOUR [extra cmake args...]: configures and builds everything of a flavour.
qv_build() {
  qv_configure "$@"
  cmake --build "$1" -j"$(nproc)"
}

# qv_launch_xvfb: starts an Xvfb (24-bit, 1920x1080) on a display number it picks itself,
# exports DISPLAY and leaves the server's pid in QV_XVFB_PID. The server claims the number and
# says it only once it takes connections (-displayfd), so two scripts starting at once can
# never pick the same number, and nothing connects before the server is there. (Arguments
# are accepted and ignored, for callers that named a range of numbers.)
# The server never resets: by default an X server resets whenever its last client leaves, and
# refuses connections meanwhile, so a window manager started beside a script's first short
# query (xwininfo) could find no display when the query had just ended (the "ended at start"
# of the end-to-end tests, once in a few dozen starts).
# Shared by the README's commands and the end-to-end scripts.
qv_launch_xvfb() {
    local said n
    said=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$said" >/dev/null 2>&1 &
    QV_XVFB_PID=$!
    for _ in $(seq 1 200); do
        # The whole line, number and newline, is there.
        if [ -s "$said" ] && [ -z "$(tail -c 1 "$said")" ]; then
            n=$(tr -dc 0-9 <"$said")
            break
        fi
        kill -0 $QV_XVFB_PID 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$said"
    if [ -n "$n" ] && kill -0 $QV_XVFB_PID 2>/dev/null; then
        export DISPLAY=:$n
        return 0
    fi
    kill -KILL $QV_XVFB_PID 2>/dev/null
    echo "could not start Xvfb" >&2
    return 1
}

# qv_build_preset NAME: configures and builds a CMake preset (the Windows cross builds; log in
# build-NAME.configure.log). A tree that found the compilers of another thread model before
# (the Windows trees once all had the posix one) is configured afresh, once.
qv_build_preset() {
  if ! cmake --preset "$1" >"build-$1.configure.log" 2>&1; then
    grep -q "configure it afresh" "build-$1.configure.log" || { cat "build-$1.configure.log"; return 1; }
    echo "build-$1 has the compilers of another thread model: configuring it afresh"
    cmake --fresh --preset "$1" >"build-$1.configure.log" 2>&1 || { cat "build-$1.configure.log"; return 1; }
  fi
  cmake --build --preset "$1"
}

# Starts a private Xvfb for this script and exports DISPLAY; stopped at exit.
qv_start_xvfb() {
  qv_launch_xvfb 90 140 || return 1
  trap 'kill $QV_XVFB_PID 2>/dev/null || true' EXIT
}
