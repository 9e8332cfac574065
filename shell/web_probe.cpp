// What the web page shows its watchers (a test, a benchmark, the console) about the show: the
// song position the cue sheet last took, the display timer's seconds, the layer switches, where
// the logo is drawn and the exit code. Built into the web
// page only; read between frames on the page's one thread.
#include <emscripten.h>

#include "shell/app.h"
#include "show/layout.h"
#include "show/show_state.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int qvShowOrder() {
    return show.songOrder;
}

EMSCRIPTEN_KEEPALIVE int qvShowRow() {
    return show.songRow;
}

EMSCRIPTEN_KEEPALIVE double qvShowSeconds() {
    return show.timerSeconds;
}

// The layer switches, one bit each in drawing order: tunnel (bit 0), shade strip, letterbox,
// text, tag, noise bar, boot screen, flash, emblem, debug read-out, screen filter (bit 10).
EMSCRIPTEN_KEEPALIVE int qvShowLayers() {
    const uint8_t layers[] = {show.tunnelOn, show.shadeStripOn, show.letterboxOn, show.textOn,
                              show.tagOn,    show.noiseBarOn,   show.bootOn,      show.flashOn,
                              show.emblemOn, show.debugOn,      show.screenFilterOn};
    int bits = 0;
    for (int i = 0; i < static_cast<int>(sizeof layers); ++i)
        if (layers[i]) bits |= 1 << i;
    return bits;
}

// The logo's rectangle in the canvas's pixels (origin top-left, y down): SIDE 0 the left
// edge, 1 the top, 2 the width, 3 the height; drawn when the letterbox layer is on.
EMSCRIPTEN_KEEPALIVE int qvLogoRect(int side) {
    int32_t minX = show.layout.logoQuad[0], maxX = minX, minY = show.layout.logoQuad[1], maxY = minY;
    for (int i = 2; i < 8; i += 2) {
        minX = show.layout.logoQuad[i] < minX ? show.layout.logoQuad[i] : minX;
        maxX = show.layout.logoQuad[i] > maxX ? show.layout.logoQuad[i] : maxX;
        minY = show.layout.logoQuad[i + 1] < minY ? show.layout.logoQuad[i + 1] : minY;
        maxY = show.layout.logoQuad[i + 1] > maxY ? show.layout.logoQuad[i + 1] : maxY;
    }
    switch (side) {
        case 0: return show.layout.logoX + minX;
        case 1: return show.layout.logoY + minY;
        case 2: return maxX - minX;
        default: return maxY - minY;
    }
}

// The code the program ends with (27 after Escape), as its main returns it.
EMSCRIPTEN_KEEPALIVE int qvExitCode() {
    return app.loop.exitCode;
}
}
