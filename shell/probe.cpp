// The show's getters for the platform's probe.
#include "shell/probe.h"

#include "platform/window.h"
#include "shell/app.h"
#include "show/show_state.h"

int32_t probeShowOrder() {
    return show.songOrder;
}

int32_t probeShowRow() {
    return show.songRow;
}

double probeShowSeconds() {
    return show.timerSeconds;
}

int32_t probeShowLayers() {
    // The array order fixes the bit numbers, so inserting a layer shifts every later bit.
    const uint8_t layers[] = {show.tunnelOn, show.shadeStripOn, show.letterboxOn,   show.textOn,
                              show.tagOn,    show.noiseBarOn,   show.bootOn,        show.flashOn,
                              show.emblemOn, show.debugOn,      show.screenFilterOn};
    int32_t bits = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof layers); ++i)
        if (layers[i]) bits |= 1 << i;
    return bits;
}

int32_t probeLogoRect(int32_t side) {
    const int32_t* quad = show.layout.logoQuad;
    // The bounding box of the logo quad's four x,y corners, taken by min and max.
    int32_t minX = quad[0], maxX = minX, minY = quad[1], maxY = minY;
    for (int32_t i = 2; i < 8; i += 2) {
        minX = quad[i] < minX ? quad[i] : minX;
        maxX = quad[i] > maxX ? quad[i] : maxX;
        minY = quad[i + 1] < minY ? quad[i + 1] : minY;
        maxY = quad[i + 1] > maxY ? quad[i + 1] : maxY;
    }
    // Only the edges add the logo's layout offset; the sizes need none, and any side other than 0
    // to 2 returns the height.
    switch (side) {
        case 0:
            return show.layout.logoX + minX;
        case 1:
            return show.layout.logoY + minY;
        case 2:
            return maxX - minX;
        default:
            return maxY - minY;
    }
}

int32_t probeExitCode() {
    return app.loop.exitCode;
}

void publishProbe() {
    // These initialisers bind by position, so they must follow the field order of PlatformProbe.
    const PlatformProbe probe = {probeShowOrder,  probeShowRow,  probeShowSeconds,
                                 probeShowLayers, probeLogoRect, probeExitCode};
    platformSetProbe(&probe);
}
