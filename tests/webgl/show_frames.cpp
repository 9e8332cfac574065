// The show's own frames at its moments, drawn the way the capture tool draws them (the
// music rendered offline, frame k at show time k / fps), for holding the web GL layer's
// picture against Mesa's: the boot screen, the noise bands, the tunnel, the letterbox with
// its first page, the F1 read-out and the F2 wireframe.
//
// Built twice from this file, like scene.cpp: for the desktop on Mesa (writes NAME.ppm into
// the folder given) and with emcc on the web layer (the page collects the pictures through
// the exported functions below; -DGL_ON_EMULATION builds it on Emscripten's legacy GL
// emulation instead, with the page's gap fillers). Each moment is the first frame where its condition holds
// plus a delay; F1 and F2 are switched on a second before their moment, as a key would.
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/resources.h"
#include "show/gl_state.h"
#include "show/frame.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "tests/webgl/harness.h"
#include "tools/capture/timeline.h"

namespace {

// The window's size; from 820 rows on the tunnel draws its clouds reduced and stretches
// them (a copy of the framebuffer into a texture), which a build at such a size covers.
#ifndef FRAME_WIDTH
#define FRAME_WIDTH 640
#define FRAME_HEIGHT 480
#endif
constexpr int32_t frameWidth = FRAME_WIDTH, frameHeight = FRAME_HEIGHT, fps = 30;
constexpr int32_t moduleResource = 313;
constexpr double showSeconds = 60.0;

enum Condition { BOOT, NOISE, TUNNEL, LETTERBOX };

struct Moment {
    const char* name;
    Condition condition;
    int32_t delayFrames;  // after the first frame where the condition holds
    bool readOut, wireframe;
    int64_t frame;  // -1 until found
};
Moment moments[] = {
    {"boot", BOOT, 15, false, false, -1},         {"noise", NOISE, 15, false, false, -1},
    {"tunnel", TUNNEL, 240, false, false, -1},    {"letterbox", LETTERBOX, 90, false, false, -1},
    {"readout", LETTERBOX, 150, true, false, -1}, {"wireframe", TUNNEL, 300, false, true, -1},
};
constexpr int32_t momentCount = sizeof moments / sizeof moments[0];

bool holds(Condition condition) {
    switch (condition) {
        case BOOT:
            return show.bootOn && !show.noiseBarOn;
        case NOISE:
            return show.noiseBarOn != 0;
        case TUNNEL:
            return show.tunnelOn && !show.letterboxOn;
        default:
            return show.letterboxOn && show.textOn;
    }
}

constexpr size_t pictureBytes = static_cast<size_t>(frameWidth) * frameHeight * 3 + 32;
uint8_t pictures[momentCount][pictureBytes];
size_t pictureSizes[momentCount];
char failure[256];

void keep(int32_t m) {
    static uint8_t rgba[frameWidth * frameHeight * 4];
    pictureSizes[m] = readPicture(frameWidth, frameHeight, rgba, pictures[m]);
}

// Runs the show from its start until every moment is kept; false with `failure` said.
bool runShow() {
    const uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    static Timeline timeline;
    if (!platformFindResource(moduleResource, RESOURCE_DATA, &module, &moduleSize) ||
        !buildTimeline(module, moduleSize, 1, showSeconds, fps, &timeline)) {
        std::snprintf(failure, sizeof failure, "the tune did not render");
        return false;
    }
    show.windowWidth = frameWidth;
    show.windowHeight = frameHeight;
    computeScreenLayout(frameWidth, frameHeight);
    setPerspective(frameWidth, frameHeight);
    if (!initGl(0)) {
        std::snprintf(failure, sizeof failure, "the GL set-up failed");
        return false;
    }
    installCaptureSources(&timeline);
    int32_t kept = 0;
    for (int64_t frame = 0; frame < timeline.videoFrames && kept < momentCount; ++frame) {
        // F1 and F2 go on a second before the moment that wants them and off after it.
        bool readOut = false, wireframe = false;
        for (const Moment& m : moments)
            if (m.frame >= 0 && frame >= m.frame - fps && frame <= m.frame) {
                readOut = readOut || m.readOut;
                wireframe = wireframe || m.wireframe;
            }
        show.debugOn = readOut;
        if (show.textured == wireframe) {
            show.textured = !wireframe;
            applyDrawingMode();
        }
        setCaptureFrame(frame);
        drawFrame();
        for (int32_t i = 0; i < momentCount; ++i) {
            Moment& m = moments[i];
            if (m.frame < 0 && holds(m.condition)) m.frame = frame + m.delayFrames;
            if (m.frame == frame) {
                keep(i);
                ++kept;
            }
        }
    }
    if (kept < momentCount) {
        std::snprintf(failure, sizeof failure, "only %d of the moments came within %.0f s", kept,
                      showSeconds);
        return false;
    }
    return true;
}

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* showFailure() {
    return failure;
}
EMSCRIPTEN_KEEPALIVE int showMomentCount() {
    return momentCount;
}
EMSCRIPTEN_KEEPALIVE const char* showMomentName(int i) {
    return moments[i].name;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* showPicture(int i) {
    return pictures[i];
}
EMSCRIPTEN_KEEPALIVE size_t showPictureBytes(int i) {
    return pictureSizes[i];
}
}

int main() {
    if (!openWebContext(frameWidth, frameHeight)) {
        std::snprintf(failure, sizeof failure, "no WebGL context");
        return 1;
    }
    return runShow() ? 0 : 1;
}
#else
#include <string>

#include "platform/headless/headless_gl.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    char reason[256];
    PlatformHeadlessGl* gl = platformOpenHeadlessGl(frameWidth, frameHeight, reason, sizeof reason);
    if (!gl) {
        std::fprintf(stderr, "no GL context: %s\n", reason);
        return 1;
    }
    const bool ran = runShow();
    platformCloseHeadlessGl(gl);
    if (!ran) {
        std::fprintf(stderr, "failed: %s\n", failure);
        return 1;
    }
    for (int32_t i = 0; i < momentCount; ++i) {
        const std::string path = std::string(argv[1]) + "/" + moments[i].name + ".ppm";
        if (!writeFile(path.c_str(), pictures[i], pictureSizes[i])) return 1;
        std::printf("%s: frame %lld\n", moments[i].name, static_cast<long long>(moments[i].frame));
    }
    return 0;
}
#endif
