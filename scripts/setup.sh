# Shared set-up of the README's two commands: install what a fresh Debian 12 machine lacks,
# then configure and build one flavour of the tree. Sourced by run.sh and test.sh.

QV_PACKAGES=(cmake g++ make pkg-config clang libclang-rt-14-dev libsdl2-dev libglu1-mesa-dev
  libgtest-dev googletest libbenchmark-dev xvfb xfonts-base xdotool imagemagick x11-utils
  libx11-dev libxfixes-dev evilwm twm sox bc
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 pulseaudio pulseaudio-utils stress-ng python3
  python3-numpy ffmpeg libegl-dev emscripten node-acorn chromium icoutils)

# Installs the missing packages (as root), or prints the apt-get line and fails (not root).
qv_install_packages() {
  local missing=()
  for p in "${QV_PACKAGES[@]}"; do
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
