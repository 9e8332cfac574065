// The page's probe: the functions the page's script and its tests call on the program
// (Module._qvShowOrder and the others), answered from the getters the program handed over.
// Called between frames, on the page's one thread.
#include <emscripten.h>

#include "platform/window.h"

namespace {

PlatformProbe probe = {};

}  // namespace

void platformSetProbe(const PlatformProbe* given) {
    probe = given ? *given : PlatformProbe{};
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int qvShowOrder() {
    return probe.showOrder ? probe.showOrder() : -1;
}

EMSCRIPTEN_KEEPALIVE int qvShowRow() {
    return probe.showRow ? probe.showRow() : -1;
}

EMSCRIPTEN_KEEPALIVE double qvShowSeconds() {
    return probe.showSeconds ? probe.showSeconds() : 0.0;
}

EMSCRIPTEN_KEEPALIVE int qvShowLayers() {
    return probe.showLayers ? probe.showLayers() : 0;
}

EMSCRIPTEN_KEEPALIVE int qvLogoRect(int side) {
    return probe.logoRect ? probe.logoRect(side) : 0;
}

EMSCRIPTEN_KEEPALIVE int qvExitCode() {
    return probe.exitCode ? probe.exitCode() : 0;
}
}
