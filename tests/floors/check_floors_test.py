#!/usr/bin/python3
"""The floors check finds each kind of fault in a small tree of its own, and only those."""
import importlib.util
import pathlib
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_floors.py"
spec = importlib.util.spec_from_file_location("check_floors", SCRIPT)
check_floors = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_floors)


def tree(files):
    root = pathlib.Path(tempfile.mkdtemp())
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return root


class FloorsTest(unittest.TestCase):
    def test_includes_that_run_down_pass(self):
        root = tree({
            "shell/app.cpp": '#include "show/frame.h"\n#include "player/player.h"\n#include "platform/window.h"\n',
            "show/frame.cpp": '#include "show/frame.h"\n#include "player/player.h"\n',
            "player/song.cpp": '#include "audio/output.h"\n#include "platform/memory.h"\n',
            "audio/mixer.cpp": '#include "audio/voice.h"\n#include <cstdint>\n',
            "platform/sdl/window.cpp": '#include <SDL.h>\n#include "platform/window.h"\n#include "platform/posix/x.h"\n',
            "platform/web/window.cpp": '#include <emscripten.h>\n#ifdef __EMSCRIPTEN__\n#endif\n',
            "tools/capture/main.cpp": '#include "shell/app.h"\n#include "platform/headless/headless_gl.h"\n',
        })
        self.assertEqual(check_floors.check(root), [])

    def test_each_fault_is_named_with_its_place(self):
        cases = [
            ("show/boot.cpp", '#include "shell/display.h"\n', "a floor above"),
            ("audio/voice.cpp", '\n#include "player/song.h"\n', "audio/voice.cpp:2"),
            ("player/song.cpp", '#include "show/layout.h"\n', "a floor above"),
            ("platform/window.h", '#include "platform/sdl/sdl_private.h"\n', "includes a backend"),
            ("platform/thread.h", "#ifdef __EMSCRIPTEN__\n#endif\n", "names a backend"),
            ("platform/web/window.cpp", '#include "platform/win32/x.h"\n', "one backend includes another"),
            ("audio/output.cpp", "#ifdef _WIN32\n#endif\n", "names a backend"),
            ("shell/probe.cpp", "#include <emscripten.h>\n", "names a backend"),
            ("show/frame.cpp", "  SDL_GetTicks();\n", "names a backend"),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                faults = check_floors.check(tree({name: text}))
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(name, faults[0])
                self.assertIn(expected, faults[0])


if __name__ == "__main__":
    unittest.main()
