#!/usr/bin/env bash
# The Windows executables as a user downloads them:
# - every DLL they import is one that comes with Windows (no C++ runtime, GCC support or
#   thread library DLL of the toolchain);
# - none of the calls that suspend another thread and read or rewrite its registers
#   (SuspendThread, GetThreadContext, SetThreadContext), which virus scanners weigh against a
#   small unsigned program; the static posix thread library brings them, the win32 thread
#   model of the shipped builds does not;
# - stripped: no symbol table, no debug sections;
# - the icon (group 220) holds the pictures of resources/icon_16.png, _32, _48 and _256,
#   pixel for pixel, read back with icoutils (wrestool, icotool).
# Each also carries its manifest, version record and resources (resources.py). Prints each
# program's size and imports.
#
#   imports.sh PROGRAM.exe...
set -u
here=$(cd "$(dirname "$0")" && pwd)
icons=$here/../../resources
# The system DLLs the program may use: kernel, window manager and GDI, OpenGL and GLU, the
# multimedia library, the C runtime.
allowed="kernel32.dll user32.dll gdi32.dll opengl32.dll glu32.dll winmm.dll msvcrt.dll advapi32.dll"
forbidden="SuspendThread GetThreadContext SetThreadContext"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# check_icon EXE: the icon group's pictures are the committed PNGs, in the order 16, 32, 48, 256.
check_icon() {
    local exe=$1 dir=$work/icon
    rm -rf "$dir" && mkdir -p "$dir/x"
    if ! wrestool -x --type=14 --name=220 "$exe" >"$dir/icon.ico" 2>"$dir/err" || [ -s "$dir/err" ]; then
        fail "$exe: wrestool cannot read icon 220: $(cat "$dir/err")"
        return
    fi
    local listed
    listed=$(icotool -l "$dir/icon.ico" 2>"$dir/err" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=\([0-9]*\).*/\1x\2x\3/p' | tr '\n' ' ')
    [ -s "$dir/err" ] && fail "$exe: icotool finds the icon malformed: $(cat "$dir/err")"
    [ "$listed" = "16x16x24 32x32x24 48x48x24 256x256x24 " ] ||
        { fail "$exe: the icon holds '$listed', not 16, 32, 48 and 256 pixels at 24 bits"; return; }
    icotool -x -o "$dir/x" "$dir/icon.ico" 2>/dev/null
    local size picture differ
    for size in 16 32 48 256; do
        picture=$(ls "$dir"/x/*_"${size}x${size}"x*.png 2>/dev/null | head -1)
        [ -n "$picture" ] || { fail "$exe: the icon's $size-pixel picture does not extract"; continue; }
        differ=$(compare -metric AE "$picture" "$icons/icon_$size.png" null: 2>&1)
        [ "$differ" = "0" ] || fail "$exe: the icon's $size-pixel picture differs from icon_$size.png in $differ pixels"
    done
}

for exe in "$@"; do
    [ -f "$exe" ] || { fail "$exe is missing"; continue; }
    header=$(x86_64-w64-mingw32-objdump -f "$exe")
    format=$(echo "$header" | awk '/file format/{print $NF}')
    # Imported functions as dll!name, from the import tables.
    x86_64-w64-mingw32-objdump -p "$exe" |
        awk '/DLL Name:/{dll=tolower($3); next} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/{if (dll != "") print dll "!" $3}' |
        sort -u >"$work/imports"
    dlls=$(cut -d'!' -f1 "$work/imports" | sort -u)
    summary=$(for dll in $dlls; do echo -n "$dll ($(grep -c "^$dll!" "$work/imports")) "; done)
    echo "$exe ($format): $(stat -c %s "$exe") bytes; $(wc -l <"$work/imports") imported functions: $summary"
    [ -n "$dlls" ] || fail "$exe imports nothing (not a program?)"
    for dll in $dlls; do
        case " $allowed " in
            *" $dll "*) ;;
            *) fail "$exe imports $dll, which Windows does not bring" ;;
        esac
    done
    for name in $forbidden; do
        grep -q "!$name\$" "$work/imports" && fail "$exe imports $name (a posix thread runtime linked in?)"
    done
    flags=$(echo "$header" | grep -oE 'HAS_(SYMS|DEBUG|LOCALS|LINENO)' | tr '\n' ' ')
    [ -z "$flags" ] || fail "$exe is not stripped ($flags)"
    sections=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\.(debug|zdebug|stab)/{print $2}' | tr '\n' ' ')
    [ -z "$sections" ] || fail "$exe carries debug sections: $sections"
    check_icon "$exe"
done
python3 "$here/resources.py" "$@" || status=1
exit $status
