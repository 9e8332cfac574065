#!/usr/bin/env bash
# Builds the run flavour in a throwaway root that holds only what the intro's package list
# brings in: the files of those packages and of everything they depend on (as installed on
# this machine), with the base of every Debian install, and the source tree. No network
# inside. Shows that ./run.sh's list is enough to configure and build the intro, with nothing
# of the tests (GoogleTest, clang, mingw-w64, ...) there to be found by chance.
#
# With --tour the root holds the tour's list as well, with dpkg's records of what it holds,
# and ./run.sh itself runs in it: it finds its packages, builds the intro and tours it
# headless; its screenshots and sound must be there. With --web the root holds the page's
# list alone and builds the page as ./run.sh --web does (without serving it).
#
# Usage (as root; takes a few minutes and about 1 GB in the folder, removed at the end):
#   tests/setup/isolated_build.sh [--tour|--web] [FOLDER]   (default: a new folder under /tmp)
# Not a ctest test: it needs root for the mount namespace and chroot, and builds from scratch.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/setup.sh
[ "$(id -u)" -eq 0 ] || { echo "needs root (mount namespace and chroot)" >&2; exit 1; }

needs=(intro)
case "${1:-}" in
  --tour) needs=(intro tour); shift ;;
  --web) needs=(web); shift ;;
esac
root=${1:-$(mktemp -d /tmp/qv-isolated.XXXXXX)}
trap 'rm -rf "$root"' EXIT
mapfile -t intro < <(qv_packages "${needs[@]}")
# The base every Debian install has (what a minimal debootstrap installs): the essential and
# the required packages (awk, for one, is only required).
mapfile -t essential < <(dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
  awk '$2 == "yes" || $3 == "required" {print $1}')
# The packages and, recursively, whatever installed packages they depend on (every installed
# alternative of a choice, so the root holds at least what a real install would).
mapfile -t packages < <(apt-cache depends --recurse --installed --no-recommends --no-suggests \
  --no-conflicts --no-breaks --no-replaces --no-enhances "${intro[@]}" "${essential[@]}" 2>/dev/null |
  grep -v '^[ <]' | sed 's/:.*//' | sort -u)
echo "${#packages[@]} packages: the lists of ${needs[*]} (${intro[*]}), their dependencies and the base"
# The intro's and the tour's lists bring in nothing of the tests (the page's, clang with
# Emscripten).
[ "${needs[0]}" = web ] ||
  for p in "${packages[@]}"; do
    case "$p" in
      *gtest* | *googletest* | *benchmark* | clang* | *mingw* | wine* | emscripten | chromium*)
        echo "the lists of ${needs[*]} bring in $p" >&2
        exit 1 ;;
    esac
  done

# /usr is merged on Debian 12: /bin, /lib and /sbin are links into /usr, and dpkg records
# files under either name.
mkdir -p "$root/usr/bin" "$root/usr/lib" "$root/usr/sbin" "$root/usr/lib64" "$root/dev" "$root/proc" \
  "$root/tmp" "$root/etc"
ln -s usr/bin "$root/bin"
ln -s usr/lib "$root/lib"
ln -s usr/sbin "$root/sbin"
ln -s usr/lib64 "$root/lib64"
# Directories come with their files; a file dpkg lists but a diversion moved is skipped.
# (dpkg-query fails for the names of virtual packages in the list; their providers are there.)
{ dpkg-query -L "${packages[@]}" 2>/dev/null || true; } | grep '^/' | sort -u |
  while read -r f; do
    if [ -L "$f" ] || [ -f "$f" ]; then printf '%s\n' "${f#/}"; fi
  done |
  tar -C / -cf - --no-recursion -T - | tar -xf - -C "$root" --keep-directory-symlink
# What update-alternatives and ldconfig made of them (c++ -> g++, the libraries' cache).
cp -a /etc/alternatives /etc/ld.so.conf /etc/ld.so.conf.d /etc/ld.so.cache /etc/passwd /etc/group "$root/etc/"
find /usr -lname '/etc/alternatives/*' -printf '%P\n' | tar -C /usr -cf - -T - | tar -xf - -C "$root/usr"
# The indexes of the X server's fonts, which the fonts' packages write when they install.
find /usr/share/fonts/X11 -name 'fonts.*' -printf 'usr/share/fonts/X11/%P\n' | tar -C / -cf - -T - | tar -xf - -C "$root"
git ls-files -z | tar -cf - --null -T - | (mkdir -p "$root/src" && tar -xf - -C "$root/src")
# dpkg's records of these packages only, which run.sh's set-up reads.
mkdir -p "$root/var/lib/dpkg"
printf '%s\n' "${packages[@]}" | awk 'NR == FNR {keep[$1] = 1; next}
  {split($0, l, "\n"); sub(/^Package: /, "", l[1]); if (l[1] in keep) printf "%s\n\n", $0}' - RS= /var/lib/dpkg/status \
  >"$root/var/lib/dpkg/status"
du -sh "$root" | awk '{print "root: " $1}'

# A mount namespace without network: /dev and /proc inside, nothing else of the machine.
unshare --mount --net bash -c '
  set -e
  mount --rbind /dev "$1/dev"
  mount -t proc proc "$1/proc"
  if [ "$2" = web ]; then
    chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp bash -c "
      set -e
      cd /src && source scripts/setup.sh
      qv_install_packages web
      qv_build_preset web >/tmp/web.log 2>&1 || { tail -40 /tmp/web.log; exit 1; }
      ls -l build-web/web/
    "
    exit
  fi
  if [ "$2" = tour ]; then
    chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp bash -c "
      set -e
      cd /src
      ./run.sh || { cat run-output/*/stderr.txt; exit 1; }
      ls run-output/*/
      [ \$(ls run-output/*/*.png | wc -l) -eq 6 ] && [ -s run-output/*/sound.wav ]
    "
    exit
  fi
  chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp bash -c "
    set -e
    cmake -S /src -B /tmp/build -DQV_FLAVOUR=run >/tmp/configure.log 2>&1 || { cat /tmp/configure.log; exit 1; }
    grep -E \"^-- (Found|Checking)\" /tmp/configure.log
    cmake --build /tmp/build -j2 --target quorvex >/tmp/build.log 2>&1 || { tail -40 /tmp/build.log; exit 1; }
    ls -l /tmp/build/shell/quorvex
    ! ldd /tmp/build/shell/quorvex | grep \"not found\"
    # The witness that the root lacks the packages of the tests: the full flavour cannot configure.
    if cmake -S /src -B /tmp/full -DQV_FLAVOUR=full >/tmp/full.log 2>&1; then
      echo \"the full flavour configured here too: the root holds the packages of the tests\"; exit 1
    fi
    grep -m1 -E \"Could NOT find|not found\" /tmp/full.log | sed \"s/^/full flavour, as it must: /\"
  "
' _ "$root" "${needs[-1]}"
echo "Done in the throwaway root: ${needs[*]}."
