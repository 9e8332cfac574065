// Where a frame of the show goes, layer by layer: draws each scene of the show (boot screen
// with noise bands, tunnel alone, letterbox with a page, a flash over it) in a real window for
// a number of frames spread over one pass of the tunnel's field, finishing the GL work after every layer, and prints the mean wall-clock
// and processor time (all threads, so llvmpipe's rasteriser threads count) of each layer and
// of whole frames drawn as drawFrame draws them, with and without the buffer swap.
//
//   bench_layers [WIDTH HEIGHT [FRAMES [DIR]]]   (default 1920 1080 60; needs a display)
//
// With DIR, the last frame of each scene is also written there as SCENE.ppm, so that two
// builds' pictures can be compared pixel by pixel.
//
// Not a test: the figures depend on the machine and on what else it is doing.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "show/gl_state.h"
#include "show/boot.h"
#include "show/frame.h"
#include "show/layout.h"
#include "show/overlays.h"
#include "show/show_state.h"
#include "show/text.h"
#include "show/tunnel.h"
#include "tests/support/gl_window.h"

namespace {

double seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Cost {
    const char* name;
    double wall = 0.0, cpu = 0.0;
};

// Runs `step` after finishing whatever GL work is queued, and adds its finished cost.
void timed(Cost* cost, const std::function<void()>& step) {
    glFinish();
    const double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    step();
    glFinish();
    cost->wall += seconds(CLOCK_MONOTONIC) - w0;
    cost->cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
}

struct Scene {
    const char* name;
    void (*setUp)();
};

void bootScene() {
    show.bootOn = 1;
    show.noiseBarOn = 1;
    show.pageText = bootText;
    layoutPage(0);
}

void tunnelScene() {
    show.bootOn = 0;
    show.tunnelOn = 1;
    show.emblemOn = 1;
    show.clearColour[0] = 0.0f;
    show.clearColour[1] = 0.0f;
    show.clearColour[2] = 0.09375f;
}

void letterboxScene() {
    tunnelScene();
    show.shadeStripOn = show.letterboxOn = show.textOn = show.tagOn = 1;
    // Page 1 complete and shimmering, as between its typing in and out.
    show.songOrder = 2;
    show.pageIndex = 1;
    show.pageText = pageTable[1];
    show.typingIn = 1;
    layoutPage(1);
    show.text.layoutClock = show.showClock - 40.0f;
    for (GlyphRecord& record : show.text.glyphRecords) record.startClock = show.showClock - 40.0f;
}

void flashScene() {
    letterboxScene();
    show.flashOn = 1;
}

// The tunnel with one class of sprites at a time in its place and the rest pushed far
// beyond the fog: which sprites the tunnel's time goes to.
void tunnelByClass(int frames) {
    const struct {
        const char* name;
        int32_t first, end;
    } classes[] = {{"blue", 0, firstGreenStar},
                   {"green", firstGreenStar, firstRedFlare},
                   {"flares", firstRedFlare, firstCloud},
                   {"clouds", firstCloud, firstWhiteGlow},
                   {"glows", firstWhiteGlow, spriteCapacity},
                   {"none", 0, 0},
                   {"all", 0, spriteCapacity}};
    const SpriteField saved = show.sprites;
    std::printf("tunnel by class:");
    for (const auto& c : classes) {
        Cost cost{c.name};
        for (int f = 0; f < frames; ++f) {
            show.sprites = saved;
            for (int32_t i = 0; i < spriteCapacity; ++i)
                if (i < c.first || i >= c.end) show.sprites.spriteZ[i] = -4000.0f;
            glClear(GL_COLOR_BUFFER_BIT);
            setPerspective(show.windowWidth, show.windowHeight);
            timed(&cost, drawTunnelLayer);
        }
        std::printf("  %s %.2f/%.2f", c.name, 1000.0 * cost.wall / frames, 1000.0 * cost.cpu / frames);
    }
    std::printf("\n");
    show.sprites = saved;
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 1920;
    const int height = argc > 2 ? std::atoi(argv[2]) : 1080;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 60;
    const char* dumpDir = argc > 4 ? argv[4] : nullptr;
    GlWindow window(width, height);
    if (!window.ok()) {
        std::fprintf(stderr, "no GL window\n");
        return 1;
    }
    const Scene scenes[] = {
        {"boot", bootScene}, {"tunnel", tunnelScene}, {"letterbox", letterboxScene}, {"flash", flashScene}};
    std::printf("%d x %d, %d frames per scene; mean ms per frame, wall / processor (all threads)\n", width,
                height, frames);
    for (const Scene& scene : scenes) {
        resetShow();
        show.windowWidth = width;
        show.windowHeight = height;
        computeScreenLayout(width, height);
        if (!initGl(0)) return 1;
        // Well into the flight: every sprite has wrapped at least once.
        show.tunnelStartClock = 0.0f;
        show.showClock = 60.0f;
        scene.setUp();

        std::vector<Cost> costs = {{"clear"},  {"tunnel"}, {"ortho+bind"}, {"shade"}, {"letterbox"},
                                   {"text"},   {"tags"},   {"noise"},      {"boot"},  {"flash"},
                                   {"emblem"}, {"filter"}, {"frame"},      {"swap"}};
        auto cost = [&](const char* name) -> Cost* {
            for (Cost& c : costs)
                if (std::string_view(c.name) == name) return &c;
            return nullptr;
        };
        for (int f = 0; f < frames; ++f) {
            // The frames spread over one full pass of the field (32 units of travel, 8 units of
            // show clock, about 4.6 s), after which every sprite is back at its depth.
            show.showClock += 8.0f / static_cast<float>(frames);
            if (show.flashOn || scene.setUp == flashScene) {
                show.flashOn = 1;
                show.flashStartClock = show.showClock - 0.5f;
            }
            timed(cost("clear"), [] {
                glClearColor(show.clearColour[0], show.clearColour[1], show.clearColour[2], 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glEnable(GL_TEXTURE_2D);
                glEnable(GL_BLEND);
                glDisable(GL_FOG);
                setPerspective(show.windowWidth, show.windowHeight);
            });
            if (show.tunnelOn) timed(cost("tunnel"), drawTunnelLayer);
            timed(cost("ortho+bind"), [] {
                setOrtho(show.windowWidth, show.windowHeight);
                glBindTexture(GL_TEXTURE_2D, atlasA);
            });
            if (show.shadeStripOn) timed(cost("shade"), drawShadeStripLayer);
            if (show.letterboxOn) timed(cost("letterbox"), drawLetterboxLayer);
            if (show.textOn) timed(cost("text"), drawTextLayer);
            if (show.tagOn) timed(cost("tags"), drawTagLayer);
            if (show.noiseBarOn) timed(cost("noise"), drawNoiseBarLayer);
            if (show.bootOn) timed(cost("boot"), drawBootLayer);
            if (show.flashOn) timed(cost("flash"), drawFlashLayer);
            if (show.emblemOn) timed(cost("emblem"), drawEmblemLayer);
            if (show.screenFilterOn) timed(cost("filter"), drawScreenFilterLayer);
            glEnable(GL_FOG);
            // The same frame as drawFrame draws it, with no finish between the layers.
            if (scene.setUp == flashScene) show.flashOn = 1;
            timed(cost("frame"), drawLayers);
            if (dumpDir && f == frames - 1) {
                const std::string path = std::string(dumpDir) + "/" + scene.name + ".ppm";
                window.savePpm(path.c_str());
            }
            timed(cost("swap"), [&window] { window.swap(); });
        }
        if (scene.setUp == tunnelScene) tunnelByClass(frames);
        std::printf("%s:", scene.name);
        for (const Cost& c : costs)
            if (c.wall > 0.0)
                std::printf("  %s %.2f/%.2f", c.name, 1000.0 * c.wall / frames, 1000.0 * c.cpu / frames);
        std::printf("\n");
    }
    return 0;
}
