#!/usr/bin/env bash
# The Debian package as a user meets it, made with cpack from a built tree: its dependencies
# resolve on this Debian (apt-get's simulation), it installs with dpkg into a throwaway root
# with a database of its own, the installed programs run and say the project's version, the
# desktop entry validates, manual pages and icons are where the freedesktop and Debian
# places say, lintian finds no error, two packagings with the build's files touched in
# between give the same bytes, and a purge leaves nothing behind.
#
#   package.sh BUILD_DIR        (a full build tree, built; run as root or with fakeroot)
set -u
build=$(cd "$1" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

version=$(sed -n 's/^#define QV_VERSION "\(.*\)"$/\1/p' "$build/generated/qv_version.h")
[ -n "$version" ] || { echo "FAIL: no version in $build/generated/qv_version.h"; exit 1; }
arch=$(dpkg --print-architecture)
deb=quorvex_${version}_${arch}.deb
tgz=quorvex-${version}-linux-$(uname -m).tar.gz
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1765756800)
export SOURCE_DATE_EPOCH
# Root for dpkg's ownership of the files, or fakeroot to pretend it.
as_root=()
[ "$(id -u)" = 0 ] || as_root=(fakeroot)

# --- The packages, twice: same bytes ---------------------------------------------------------
packaged() {
    "${as_root[@]}" cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B "$work/$1" >"$work/$1.log" 2>&1 ||
        { cat "$work/$1.log"; return 1; }
    [ -f "$work/$1/$deb" ] && [ -f "$work/$1/$tgz" ] || { echo "cpack made: $(ls "$work/$1")"; return 1; }
}
packaged first || { echo "FAIL: cpack"; exit 1; }
# What a later build of the same commit changes without changing a byte: the files' times.
touch "$build"/shell/quorvex "$build"/tools/xmrender/xmrender "$build"/tools/capture/capture \
    "$build"/packaging/*
packaged second || { echo "FAIL: cpack, the second time"; exit 1; }
for f in "$deb" "$tgz"; do
    if cmp -s "$work/first/$f" "$work/second/$f"; then
        pass "$f the same twice: $(sha256sum <"$work/first/$f" | cut -c1-64)"
    else
        fail "$f differs between two packagings"
    fi
done
cp "$work/first/$deb" "$work/$deb"
deb=$work/$deb

# --- What the package says ---------------------------------------------------------------------
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Section >"$work/fields" ||
    fail "dpkg-deb cannot read $deb"
grep -q "^Version: $version$" "$work/fields" || fail "Version: $(grep ^Version "$work/fields")"
# The libraries came from the binaries (dpkg-shlibdeps): the C library and SDL among them.
grep -q "^Depends: .*libc6 (>= " "$work/fields" && grep -q "^Depends: .*libsdl2-2.0-0 (>= " "$work/fields" ||
    fail "dependencies not found from the binaries: $(grep ^Depends "$work/fields")"
grep -q "^Recommends: ffmpeg$" "$work/fields" || fail "ffmpeg not recommended: $(grep ^Recommends "$work/fields")"
pass "$(tr '\n' ' ' <"$work/fields")"
tar -tzf "$work/first/$tgz" >"$work/tgz.list" || fail "tar cannot read $tgz"
for f in bin/quorvex bin/xmrender bin/capture share/applications/quorvex.desktop share/man/man1/quorvex.1.gz; do
    grep -qx "quorvex-$version-linux-$(uname -m)/$f" "$work/tgz.list" || fail "$tgz lacks $f"
done

# --- This Debian resolves its dependencies ---------------------------------------------------
if apt-get install --simulate "$deb" >"$work/apt" 2>&1 && grep -q "^Inst quorvex " "$work/apt"; then
    pass "apt-get would install it: $(grep -c '^Inst ' "$work/apt") package(s)"
else
    fail "apt-get install --simulate: $(tail -5 "$work/apt")"
fi

# --- lintian -----------------------------------------------------------------------------------
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; then
    pass "lintian: no error ($(grep -c '^W:' "$work/lintian") warnings)"
else
    fail "lintian: $(cat "$work/lintian")"
fi
grep '^[EW]:' "$work/lintian"

# --- Installed into a throwaway root -----------------------------------------------------------
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
(cd "$root" && find . | sort) >"$work/before"
# The libraries it depends on are the host's (apt-get showed they resolve): the fresh
# database knows of none, so dpkg is told to go on without them.
dpkg=("${as_root[@]}" dpkg --root="$root" --force-depends --force-script-chrootless)
if "${dpkg[@]}" --install "$deb" >"$work/dpkg" 2>&1; then
    pass "installed into $root"
else
    fail "dpkg --install: $(cat "$work/dpkg")"
fi
usr=$root/usr

desktop-file-validate "$usr/share/applications/quorvex.desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec=quorvex' "$usr/share/applications/quorvex.desktop" && [ -x "$usr/bin/quorvex" ] ||
    fail "the desktop entry does not start the installed program"

for program in quorvex xmrender capture; do
    # The intro answers without a window system: it opens nothing to answer.
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --version 2>&1)
    [ "$got" = "$program $version" ] || fail "installed $program --version said '$got'"
    readelf -S "$usr/bin/$program" | grep -qE '\.symtab|\.debug_' && fail "$program is not stripped"
    # A path of the build machine in a program would tie it to where it was built.
    grep -qaF -e "$build" -e "$source" "$usr/bin/$program" && fail "$program holds the path $build or $source"
    man=$usr/share/man/man1/$program.1.gz
    if ! gzip -t "$man" 2>/dev/null; then
        fail "no gzipped manual page $man"
    else
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$program.1: $warnings"
        zcat "$man" | grep -q "^\.TH ${program^^} 1 .*$version" || fail "$program.1 does not name version $version"
    fi
done
pass "installed programs: $(env -u DISPLAY "$usr/bin/xmrender" --version), stripped, manual pages read"

for size in 16 32 48 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/quorvex.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "icon $icon: $(file -b "$icon" 2>&1)"
done
[ -s "$usr/share/doc/quorvex/copyright" ] && gzip -t "$usr/share/doc/quorvex/changelog.gz" ||
    fail "no copyright or changelog in usr/share/doc/quorvex"
# The package holds these files and no others.
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$work/files"
sort >"$work/expected" <<'FILES'
./usr/bin/capture
./usr/bin/quorvex
./usr/bin/xmrender
./usr/share/applications/quorvex.desktop
./usr/share/doc/quorvex/changelog.gz
./usr/share/doc/quorvex/copyright
./usr/share/icons/hicolor/16x16/apps/quorvex.png
./usr/share/icons/hicolor/256x256/apps/quorvex.png
./usr/share/icons/hicolor/32x32/apps/quorvex.png
./usr/share/icons/hicolor/48x48/apps/quorvex.png
./usr/share/man/man1/capture.1.gz
./usr/share/man/man1/quorvex.1.gz
./usr/share/man/man1/xmrender.1.gz
FILES
diff "$work/expected" "$work/files" >"$work/difference" || fail "the package's files differ: $(cat "$work/difference")"

# --- Purged: nothing left ----------------------------------------------------------------------
"${dpkg[@]}" --purge quorvex >"$work/dpkg" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg")"
# dpkg's own database files (status-old, the lock, ...) aside, the root is as it was.
(cd "$root" && find . | sort | grep -v '^\./var/lib/dpkg/') >"$work/after"
grep -v '^\./var/lib/dpkg/' "$work/before" | diff - "$work/after" >"$work/left" || fail "left after the purge: $(cat "$work/left")"
ls "$root/var/lib/dpkg/info" | grep -q quorvex && fail "dpkg still knows files of quorvex"
"${dpkg[@]}" --status quorvex >/dev/null 2>&1 && fail "dpkg still lists quorvex"
[ $failures = 0 ] && pass "purged: nothing left"

[ $failures = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "ok: the package"
