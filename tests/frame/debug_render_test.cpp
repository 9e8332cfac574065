// The debug read-out on a real 640 x 480 window: where it stands and how wide it is.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "shell/display.h"
#include "show/gl_state.h"
#include "show/timer.h"
#include "tests/frame/fake_sources.h"
#include "tests/gl/bmp_file.h"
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
    startFakeShow();
    ASSERT_TRUE(initGl(0));
    show.sources = fakeSources();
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

    resetShow();
}

// Textured at u = 4, each read-out glyph shows its small-font cell upright: every texel of the
// 8 x 8 cell becomes a u x u block, lit where the cell is white.
TEST(DebugRender, GlyphsShowTheirSmallFontCellsAtUnitFour) {
    const BmpPicture atlas = readBmp(QV_SOURCE_DIR "/resources/atlas_a.bmp");
    ASSERT_TRUE(atlas.ok());
    GlWindow window(1920, 1080);
    ASSERT_TRUE(window.ok());
    startFakeShow();
    show.windowWidth = 1920;
    show.windowHeight = 1080;
    computeScreenLayout(1920, 1080);
    ASSERT_TRUE(initGl(0));
    show.sources = fakeSources();
    show.bootOn = 0;
    show.screenFilterOn = 0;
    show.debugOn = 1;
    fakeWorld.seconds = 0.5f;
    drawFrame();

    const GlRgb background = window.pixel(960, 900);
    const int u = 4;
    // Line 1 is five frame glyphs, " DEBUG ", five frame glyphs: D, E and B in columns 7 to 9;
    // line 2 begins with the frame glyph, a space and "w".
    const struct {
        char code;
        int column, line;
    } glyphs[] = {{'D', 7, 0}, {'E', 8, 0}, {'B', 9, 0}, {'\x7f', 1, 0}, {'w', 3, 1}};
    for (const auto& glyph : glyphs) {
        const int code = static_cast<unsigned char>(glyph.code);
        const int centreX = show.layout.debugOriginX + glyph.column * 4 * u;
        const int centreY = show.layout.debugOriginY + glyph.line * 8 * u;
        for (int ty = 0; ty < 8; ++ty)
            for (int tx = 0; tx < 8; ++tx) {
                const uint8_t* texel = atlas.at(8 * (code % 16) + tx, 128 + 8 * (code / 16) + ty);
                const GlRgb seen =
                    window.pixel(centreX - 2 * u + tx * u / 2 + u / 4, centreY - 4 * u + ty * u + u / 2);
                const bool lit = seen.r > background.r + 32;
                if (texel[0] > 200) {
                    EXPECT_TRUE(lit) << glyph.code << " texel " << tx << ", " << ty;
                } else if (texel[0] < 30) {
                    EXPECT_FALSE(lit) << glyph.code << " texel " << tx << ", " << ty;
                }
            }
    }
    if (HasFailure()) window.savePpm("debug_render_font.ppm");
    resetShow();
}

}  // namespace
