// Linked into the leak run's build of the intro only. SDL and the GL library load libraries
// at run time (D-Bus, X extensions, Mesa's driver) and unload them at quit, before the leak
// check at exit. A block such a library keeps in its static data would then count as leaked,
// and the report could no longer name the library that made it (seen: two blocks of Mesa's
// driver reported under "unknown module"). Defined in the program, this dlclose comes before
// the C library's for every library, so nothing loaded at run time is unloaded: what a
// library still holds stays reachable, and a leak is reported under its own library's name.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept {
    return 0;
}
