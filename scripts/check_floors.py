#!/usr/bin/python3
"""Checks that the source tree's includes run down its floors, and that no backend's words
leave its folder.

Floors from the top: tools and bench, shell, show, player, audio, platform. A file may include
headers of its own folder and of the floors below it, never of a floor above. Inside platform/
the interface and shared code at its root include no backend, and no backend includes another
(the POSIX services are shared by the backends that run on POSIX systems). Only platform/ names
SDL, Windows or Emscripten; tests may name the system they test, and tools that only exist for
one system say so below.

Usage: check_floors.py [ROOT]   prints each fault and exits 1 when there is any.
"""
import pathlib
import re
import sys

FLOORS = {"tools": 6, "bench": 6, "shell": 5, "show": 4, "player": 3, "audio": 2, "platform": 1,
          "resources": 1}
# Backends that may include a sibling folder of platform/ (the services they stand on).
PLATFORM_SHARED = {"sdl": {"posix"}, "headless": {"posix"}, "web": set(), "win32": set(),
                   "posix": set()}
BACKEND_WORDS = re.compile(r"__EMSCRIPTEN__|\b_WIN32\b|\bSDL_\w+|<SDL|<emscripten|<windows\.h>")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".cpp", ".h"}


def floor_of(path):
    return FLOORS.get(path.parts[0])


def check(root):
    faults = []
    for folder in FLOORS:
        for file in sorted((root / folder).rglob("*")):
            if file.suffix not in SOURCE_SUFFIXES:
                continue
            relative = file.relative_to(root)
            text = file.read_text(errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = pathlib.PurePosixPath(match.group(1))
                if floor_of(target) is None:
                    continue
                where = f"{relative}:{number}: includes {target}"
                if floor_of(target) > floor_of(relative):
                    faults.append(f"{where} (a floor above)")
                elif relative.parts[0] == "platform" and target.parts[0] == "platform":
                    own = relative.parts[1] if len(relative.parts) > 2 else None
                    other = target.parts[1] if len(target.parts) > 2 else None
                    if other and own is None:
                        faults.append(f"{where} (the shared platform code includes a backend)")
                    elif other and own != other and other not in PLATFORM_SHARED.get(own, set()):
                        faults.append(f"{where} (one backend includes another)")
            interface = relative.parts[0] == "platform" and len(relative.parts) == 2
            if relative.parts[0] in ("shell", "show", "player", "audio") or interface:
                for number, line in enumerate(text.splitlines(), 1):
                    if BACKEND_WORDS.search(line):
                        faults.append(f"{relative}:{number}: names a backend's system: {line.strip()}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or name(s) out of place: includes run down the floors "
              "(tools, bench > shell > show > player > audio > platform)")
        return 1
    print("floors: every include runs down, no backend named outside platform/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
