#!/usr/bin/env bash
# The Windows executables need no DLL beside the system's own: every DLL they import is one
# that comes with Windows (no C++ runtime, GCC support or thread library DLL of the
# toolchain). Prints each program's imports and its stripped size. Each also carries its
# manifest, version record and resources (resources.py).
#
#   imports.sh PROGRAM.exe...
set -u
# The system DLLs the program may use: kernel, window manager and GDI, OpenGL and GLU, the
# multimedia library, the C runtime.
allowed="kernel32.dll user32.dll gdi32.dll opengl32.dll glu32.dll winmm.dll msvcrt.dll advapi32.dll"
status=0
for exe in "$@"; do
    [ -f "$exe" ] || { echo "FAIL: $exe is missing"; status=1; continue; }
    format=$(x86_64-w64-mingw32-objdump -f "$exe" | awk '/file format/{print $NF}')
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/{print tolower($3)}' | sort -u)
    stripped=$(mktemp)
    x86_64-w64-mingw32-strip -o "$stripped" "$exe" 2>/dev/null || i686-w64-mingw32-strip -o "$stripped" "$exe"
    echo "$exe ($format): $(stat -c %s "$stripped") bytes stripped; imports: $(echo $dlls)"
    rm -f "$stripped"
    [ -n "$dlls" ] || { echo "FAIL: $exe imports nothing (not a program?)"; status=1; }
    for dll in $dlls; do
        case " $allowed " in
            *" $dll "*) ;;
            *) echo "FAIL: $exe imports $dll, which Windows does not bring"; status=1 ;;
        esac
    done
done
python3 "$(dirname "$0")/resources.py" "$@" || status=1
exit $status
