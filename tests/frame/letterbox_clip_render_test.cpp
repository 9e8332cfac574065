// The frame driver draws the tunnel only between the letterbox's bars, which cover it anyway:
// the frame must look exactly as if the tunnel had been drawn everywhere and then covered,
// filled and as outlines (F2), where the bars hide nothing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "shell/display.h"
#include "show/gl_state.h"
#include "show/timer.h"
#include "show/overlays.h"
#include "show/tunnel.h"
#include "tests/frame/fake_sources.h"
#include "tests/support/gl_window.h"

namespace {

std::vector<uint8_t> readWindow(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Lit pixels in window rows y0..y1 (from the top).
int litInRows(const std::vector<uint8_t>& rgb, int w, int h, int y0, int y1) {
    int lit = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
            lit += p[0] + p[1] + p[2] > 40;
        }
    return lit;
}

// At 640 x 480 (u = 2) and 1280 x 960 (u = 3, tall enough for the clouds' half-size picture,
// which needs the rows the clip leaves out).
class LetterboxClip : public ::testing::TestWithParam<int> {};

TEST_P(LetterboxClip, TunnelBehindTheLetterboxLooksAsIfDrawnEverywhere) {
    const int w = GetParam(), h = w * 3 / 4;
    GlWindow window(w, h);
    ASSERT_TRUE(window.ok());
    for (const uint8_t textured : {1, 0}) {
        startFakeShow();
        show.windowWidth = w;
        show.windowHeight = h;
        computeScreenLayout(w, h);
        const int u = show.scaleUnit;
        ASSERT_TRUE(initGl(0));
        show.textured = textured;
        glPolygonMode(GL_FRONT_AND_BACK, textured ? GL_FILL : GL_LINE);
        show.bootOn = 0;
        show.tunnelOn = show.shadeStripOn = show.letterboxOn = show.screenFilterOn = 1;
        show.clearColour[0] = show.clearColour[1] = 0.0f;
        show.clearColour[2] = 0.09375f;
        // Well into the flight, every sprite in the 32 units before the viewer.
        show.tunnelStartClock = 0.0f;
        show.showClock = 40.0f;
        for (int32_t i = 0; i < spriteCapacity; ++i)
            while (160.0f + show.sprites.spriteZ[i] > 0.0f) show.sprites.spriteZ[i] -= 32.0f;

        glBindTexture(GL_TEXTURE_2D, textured ? atlasA : 0);
        drawLayers();
        const std::vector<uint8_t> clipped = readWindow(w, h);

        // The same layers one after another, the tunnel over the whole window.
        glClearColor(show.clearColour[0], show.clearColour[1], show.clearColour[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        setPerspective(w, h);
        drawTunnelLayer();
        setOrtho(w, h);
        if (textured) glBindTexture(GL_TEXTURE_2D, atlasA);
        drawShadeStripLayer();
        drawLetterboxLayer();
        drawScreenFilterLayer();
        const std::vector<uint8_t> covered = readWindow(w, h);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

        // The rows right inside the blue lines (58u on, and up to h - 22u) must hold some of the
        // tunnel, or a clip that cuts them would go unseen.
        EXPECT_GT(
            litInRows(covered, w, h, 58 * u, 60 * u) + litInRows(covered, w, h, h - 24 * u, h - 22 * u - 1),
            0)
            << int(textured);
        int differ = 0;
        for (size_t p = 0; p < covered.size(); ++p) differ += covered[p] != clipped[p];
        EXPECT_EQ(differ, 0) << (textured ? "filled" : "outlines");
        if (HasFailure())
            window.savePpm(textured ? "letterbox_clip_filled.ppm" : "letterbox_clip_outlines.ppm");
        resetShow();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LetterboxClip, ::testing::Values(640, 1280));

}  // namespace
