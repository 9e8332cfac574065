"""What ./run.sh installs is enough for what it builds and runs, and holds nothing of the tests.

Usage: run_needs_test.py SOURCE_DIR WORK_DIR

1. The needs' lists (scripts/setup.sh, read through its own qv_packages): the intro's and the
   tour's hold no package that only the tests, the page or the release use, and the tests'
   list repeats none of them.
2. The run flavour is configured afresh in WORK_DIR with the default compiler. Every file it
   would use to build the intro (the programs CMake found, each header the intro's sources
   include, the libraries on the intro's link line, SDL2's pkg-config file) is looked up in
   dpkg's records; the package owning it must be one the intro's list brings in (the list and
   the packages it depends on, transitively, as installed here, with the essential and
   required packages every Debian install has).
   The tree must not have looked for GoogleTest or Google Benchmark.
3. The programs the headless tour calls are owned by packages the intro's and the tour's
   lists bring in.
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys

SOURCE, WORK = sys.argv[1], sys.argv[2]

# Packages that only the tests, the page or the release use; matched as parts of names so
# that a variant (another version of clang, the other mingw-w64) is caught as well.
TEST_ONLY = re.compile(r"gtest|googletest|benchmark|clang|mingw|wine|emscripten|node-|chromium|"
                       r"stress-ng|pulseaudio|ffmpeg|libegl|numpy|icoutils|evilwm|^twm$|lintian|"
                       r"fakeroot|dpkg-dev|^zip$|^unzip$|desktop-file-utils")
# What run.sh and the end-to-end helpers it sources call during the tour (besides the shell's
# own coreutils): the virtual display, the keys and window look-ups, screenshots, the
# pictures' judge, the sound's conversion and the clock arithmetic.
TOUR_PROGRAMS = ["Xvfb", "xdotool", "xwininfo", "import", "/usr/bin/convert", "sox", "soxi", "bc",
                 "/usr/bin/python3", "timeout"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def need(name):
    out = subprocess.run(["bash", "-c", 'source scripts/setup.sh && qv_packages "$1"', "_", name],
                         cwd=SOURCE, capture_output=True, text=True, check=True).stdout
    return out.split()


def installed_packages():
    """name -> depends (lists of alternatives) for every installed package, the base every
    Debian install has (essential and required packages), and the providers of virtual names."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n"],
                         capture_output=True, text=True, check=True).stdout
    packages, essential, providers = {}, set(), {}
    for line in out.splitlines():
        name, status, ess, priority, depends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        groups = []
        for group in depends.split(","):
            alternatives = [re.sub(r"[:\s(].*", "", a.strip()) for a in group.split("|")]
            alternatives = [a for a in alternatives if a]
            if alternatives:
                groups.append(alternatives)
        packages[name] = groups
        if ess == "yes" or priority == "required":
            essential.add(name)
        for p in provides.split(","):
            p = re.sub(r"[\s(].*", "", p.strip())
            if p:
                providers.setdefault(p, set()).add(name)
    return packages, essential, providers


def closure(roots, packages, providers):
    """The roots and every installed package they depend on, through every installed alternative."""
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for group in packages.get(name, []):
            for a in group:
                for p in ([a] if a in packages else []) + sorted(providers.get(a, [])):
                    if p not in seen:
                        todo.append(p)
    return seen


def owners(paths):
    """path -> set of owning packages (empty when dpkg knows no package for it)."""
    result = {}
    candidates = {}
    for path in paths:
        real = os.path.realpath(path)
        # /usr is merged: dpkg may record the path under /lib or /bin.
        tries = [path, real]
        for p in (path, real):
            for a, b in (("/usr/lib/", "/lib/"), ("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
                if p.startswith(a):
                    tries.append(b + p[len(a):])
        candidates[path] = list(dict.fromkeys(tries))
    every = sorted({t for ts in candidates.values() for t in ts})
    out = subprocess.run(["dpkg-query", "-S"] + every, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        if line.startswith("diversion "):
            continue
        names, _, path = line.partition(": ")
        if path in found or path in every:
            found.setdefault(path, set()).update(n.strip().split(":")[0] for n in names.split(","))
    for path, tries in candidates.items():
        result[path] = set().union(*(found.get(t, set()) for t in tries))
    return result


# 1. The lists.
intro, tour, web, test, release = (need(n) for n in ("intro", "tour", "web", "test", "release"))
for name in intro + tour:
    if TEST_ONLY.search(name):
        fail(f"the intro's or the tour's list holds '{name}', which only the tests, the page or the release use")
    if name in test or name in release:
        fail(f"'{name}' is in the intro's or the tour's list and also in the tests' or the release's")
for name in test:
    if name in intro + tour + web:
        fail(f"the tests' list repeats '{name}' of the intro's, the tour's or the page's list")
for required in ("libsdl2-dev", "libglu1-mesa-dev", "cmake", "g++"):
    if required not in intro:
        fail(f"the intro's list lacks '{required}'")

packages, essential, providers = installed_packages()
for name in intro + tour:
    if name not in packages:
        fail(f"'{name}' of the lists is not installed here: nothing below can be judged")
if failures:
    sys.exit(1)
intro_set = closure(set(intro) | essential, packages, providers)
tour_set = closure(set(intro) | set(tour) | essential, packages, providers)

# 2. The run flavour, configured afresh.
shutil.rmtree(WORK, ignore_errors=True)
env = {k: v for k, v in os.environ.items()
       if k not in ("CC", "CXX", "CMAKE_C_COMPILER_LAUNCHER", "CMAKE_CXX_COMPILER_LAUNCHER")}
configure = subprocess.run(["cmake", "-S", SOURCE, "-B", WORK, "-DQV_FLAVOUR=run"],
                           env=env, capture_output=True, text=True)
if configure.returncode != 0:
    print(configure.stdout + configure.stderr)
    fail("the run flavour does not configure")
    sys.exit(1)
cache = open(os.path.join(WORK, "CMakeCache.txt")).read()
for looked in ("GTest_DIR", "GTEST_", "benchmark_DIR"):
    if looked in cache:
        fail(f"the run flavour's tree looked for a test library ({looked} in its cache)")
if os.path.exists(os.path.join(WORK, "tests")) or os.path.exists(os.path.join(WORK, "tools")):
    fail("the run flavour's tree holds tests or tools")

used = {}  # file -> what uses it


def use(path, why):
    if path and not path.startswith((os.path.realpath(SOURCE) + "/", os.path.realpath(WORK) + "/")):
        used.setdefault(os.path.normpath(path), why)


def cache_value(key):
    m = re.search(rf"^{key}:[A-Z]+=(.*)$", cache, re.M)
    return m.group(1) if m else ""


compiler = cache_value("CMAKE_CXX_COMPILER")
for key in ("CMAKE_COMMAND", "CMAKE_CXX_COMPILER", "CMAKE_C_COMPILER", "CMAKE_MAKE_PROGRAM",
            "PKG_CONFIG_EXECUTABLE", "CMAKE_LINKER", "CMAKE_AR"):
    use(cache_value(key), key)
sdl_pc = subprocess.run(["pkg-config", "--path", "sdl2"], capture_output=True, text=True).stdout.strip()
use(sdl_pc, "pkg-config sdl2")

# Each header the intro's sources include, as the compiler finds it with the tree's flags.
commands = json.load(open(os.path.join(WORK, "compile_commands.json")))
sources = 0
for entry in commands:
    if not os.path.exists(entry["file"]):
        continue  # generated at build time (the embedded resources): standard headers only
    args = shlex.split(entry["command"])
    # Drop the output and the compile step; ask for the dependencies, system headers included.
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        kept.append(a)
    dep = subprocess.run(kept + ["-M", "-MF", "/dev/stdout"], cwd=entry["directory"],
                         capture_output=True, text=True)
    if dep.returncode != 0:
        fail(f"{entry['file']} does not preprocess with the run flavour's flags:\n{dep.stderr}")
        continue
    sources += 1
    for header in dep.stdout.replace("\\\n", " ").split(":", 1)[1].split():
        use(os.path.normpath(os.path.join(entry["directory"], header)), os.path.basename(entry["file"]))
if sources < 20:
    fail(f"only {sources} of the intro's sources were read: the tree's compile commands changed?")

# The libraries on the intro's link line.
link = open(os.path.join(WORK, "shell/CMakeFiles/quorvex.dir/link.txt")).read().split()
libraries = 0
for a in link:
    if a.startswith("/") and ".so" in a:
        use(a, "quorvex's link line")
        libraries += 1
    elif a.startswith("-l"):
        found = subprocess.run([compiler, f"-print-file-name=lib{a[2:]}.so"],
                               capture_output=True, text=True).stdout.strip()
        use(found if found.startswith("/") else "", f"quorvex's link line ({a})")
        libraries += 1
if not any("SDL2" in a for a in link) or not any("GLU" in a for a in link):
    fail(f"the intro's link line lacks SDL2 or GLU: {' '.join(link)}")
# EGL comes with SDL2's development files, so its package is no witness: the line itself is.
if any("EGL" in a for a in link):
    fail(f"the intro links EGL, which only the capture tool uses: {' '.join(link)}")

owned = owners(sorted(used))
for path, names in sorted(owned.items()):
    if not names:
        fail(f"{path} (used by {used[path]}) belongs to no Debian package")
    elif not names & intro_set:
        fail(f"{path} (used by {used[path]}) comes from {', '.join(sorted(names))}, "
             "which the intro's list does not bring in")
if not failures:
    print(f"run flavour: {len(used)} files from {len({n for ns in owned.values() for n in ns})} packages "
          f"({sources} sources, {libraries} libraries), all brought in by the intro's list of {len(intro)}")

# 3. The tour's programs.
paths = {}
for program in TOUR_PROGRAMS:
    path = shutil.which(program)
    if not path:
        fail(f"the tour's program '{program}' is not installed")
    else:
        paths[path] = program
for path, names in owners(sorted(paths)).items():
    if not names & tour_set:
        fail(f"the tour's program {paths[path]} ({path}) comes from {', '.join(sorted(names)) or 'no package'}, "
             "which the intro's and the tour's lists do not bring in")

sys.exit(1 if failures else 0)
