// The debug read-out on a real 640 x 480 window: where it stands and how wide it is.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "shell/display.h"
#include "shell/gl_state.h"
#include "shell/timer.h"
#include "tests/frame/fake_sources.h"
#include "tests/support/gl_window.h"

namespace {

bool lit(GlRgb pixel, GlRgb background) {
    return pixel.r > background.r + 32;
}

// Untextured (as after F2 with filled polygons), every glyph above the space is a solid
// 4u x 8u block of grey 0.25 added to the clear colour, so the blocks show the read-out's cells.
TEST(DebugRender, ReadOutStandsInTheTopRightCorner) {
    GlWindow window(640, 480);
    ASSERT_TRUE(window.ok());
    resetShow();
    ASSERT_TRUE(initGl());
    frameSources = fakeSources();
    show.bootOn = 0;
    show.screenFilterOn = 0;
    show.debugOn = 1;
    show.textured = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    fakeWorld.seconds = 0.5f;
    drawFrame();

    const GlRgb background = window.pixel(320, 400);
    EXPECT_EQ(background.r, 64);
    const int32_t lineOne = 128;  // debugOriginY at u = 2
    // The first glyph covers x 500..507: centred at 504.
    EXPECT_FALSE(lit(window.pixel(499, lineOne), background));
    EXPECT_TRUE(lit(window.pixel(500, lineOne), background));
    EXPECT_TRUE(lit(window.pixel(507, lineOne), background));
    // The frame's right edge ends at 640 - 4.
    EXPECT_TRUE(lit(window.pixel(635, lineOne), background));
    EXPECT_FALSE(lit(window.pixel(636, lineOne), background));
    // Glyphs are 4u x 8u: line 1 reaches from y 120 to 135; line 13 (all frame) lies twelve
    // lines of 16 pixels lower.
    EXPECT_FALSE(lit(window.pixel(502, 119), background));
    EXPECT_TRUE(lit(window.pixel(502, 120), background));
    const int32_t lineThirteen = lineOne + 12 * 16;
    for (int32_t x : {500, 568, 635}) EXPECT_TRUE(lit(window.pixel(x, lineThirteen), background)) << x;
    EXPECT_TRUE(lit(window.pixel(635, lineThirteen + 7), background));
    EXPECT_FALSE(lit(window.pixel(635, lineThirteen + 8), background));
    // " DEBUG " leaves a gap after the five frame glyphs of line 1: the space is cell 6.
    EXPECT_FALSE(lit(window.pixel(500 + 5 * 8 + 4, lineOne), background));
    EXPECT_TRUE(lit(window.pixel(500 + 6 * 8 + 4, lineOne), background));
    if (HasFailure()) window.savePpm("debug_render_failure.ppm");

    destroyTimer(displayTimer);
    displayTimer = nullptr;
}

}  // namespace
