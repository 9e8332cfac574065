// Text pages on a real window: where the glyph squares land at two sizes, that a new glyph is
// invisible, and that the big font is drawn upright from atlas A.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "shell/display.h"
#include "show/gl_state.h"
#include "show/timer.h"
#include "show/frame.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "show/text.h"
#include "tests/gl/bmp_file.h"
#include "tests/support/gl_window.h"

namespace {

struct Size {
    int32_t width, height, unit;
};

class TextRender : public testing::TestWithParam<Size> {
   protected:
    void SetUp() override {
        const Size size = GetParam();
        window = new GlWindow(size.width, size.height);
        ASSERT_TRUE(window->ok());
        resetShow();
        show.windowWidth = size.width;
        show.windowHeight = size.height;
        computeScreenLayout(size.width, size.height);
        setPerspective(size.width, size.height);
        ASSERT_TRUE(initGl(0));
        ASSERT_EQ(show.scaleUnit, size.unit);
        // Only the text layer, page 1 typed in from show clock 10.
        show.bootOn = 0;
        show.screenFilterOn = 0;
        show.textOn = 1;
        show.songOrder = 2;
        show.pageIndex = 1;
        show.pageText = pageTable[1];
        show.showClock = 10.0f;
        layoutPage(1);
        show.typingIn = 1;
        background = {64, 80, 96};
    }
    void TearDown() override {
        delete window;
        resetShow();
    }

    void drawAt(float clock) {
        show.showClock = clock;
        drawLayers();
    }
    bool lit(int x, int y) const { return window->pixel(x, y).g > background.g + 16; }
    // Centre of the glyph at text position k once it has arrived.
    int cx(int k) const { return static_cast<int>(show.text.glyphRecords[k].x); }
    int cy(int k) const { return static_cast<int>(show.text.glyphRecords[k].y); }

    GlWindow* window = nullptr;
    GlRgb background;
};

// Untextured (F2 without the outlines) each glyph is a solid 16u square of its corner colours.
TEST_P(TextRender, GlyphSquaresStandOnTheirCellsOnceTyped) {
    const int u = GetParam().unit;
    show.textured = 0;
    glBindTexture(GL_TEXTURE_2D, 0);

    // Every position of the page is due, but each glyph is revealed at size 0 this frame.
    drawAt(30.0f);
    for (int k : {1, 9, 22, 89}) EXPECT_FALSE(lit(cx(k), cy(k))) << "first frame, position " << k;

    drawAt(40.0f);
    const int half = 8 * u;
    for (int k : {1, 9, 22, 41, 89}) {
        SCOPED_TRACE(testing::Message() << "position " << k);
        EXPECT_TRUE(lit(cx(k), cy(k)));
        EXPECT_TRUE(lit(cx(k) - half, cy(k) - half));
        EXPECT_TRUE(lit(cx(k) + half - 1, cy(k) + half - 1));
        EXPECT_FALSE(lit(cx(k) - half - 1, cy(k)));
        EXPECT_FALSE(lit(cx(k), cy(k) - half - 1));
    }
    // The 2u gap between neighbouring glyphs stays clear, and so do spaces.
    EXPECT_FALSE(lit(cx(1) + half + u, cy(1)));
    EXPECT_FALSE(lit(cx(37), cy(37)));  // "    PRESENTS:" begins with spaces
    if (HasFailure()) window->savePpm("text_render_squares.ppm");
}

TEST_P(TextRender, TypedOutPageVanishesIntoTheCentre) {
    show.textured = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    drawAt(20.0f);
    show.showClock = 30.0f;
    layoutPage(1);
    show.typingIn = 0;
    drawAt(30.0f);
    EXPECT_TRUE(lit(cx(1), cy(1)));
    drawAt(30.0f + 3.2f);
    EXPECT_FALSE(lit(cx(1), cy(1)));
    EXPECT_FALSE(lit(cx(89), cy(89)));
}

// Textured, the glyph shows its big-font cell upright: a texel that is white in the picture
// lights its u x u block on screen, a black one leaves the background.
TEST_P(TextRender, GlyphsShowTheirBigFontCellUpright) {
    const BmpPicture atlas = readBmp(QV_SOURCE_DIR "/resources/atlas_a.bmp");
    ASSERT_TRUE(atlas.ok());
    const int u = GetParam().unit;
    drawAt(20.0f);
    drawAt(40.0f);
    for (int k : {22, 23, 41, 42}) {
        const int code = pageTable[1][k];
        const int cellX = 16 * (code % 16);
        const int cellY = 16 * (code / 16);
        for (int ty = 0; ty < 16; ++ty)
            for (int tx = 0; tx < 16; ++tx) {
                const uint8_t* texel = atlas.at(cellX + tx, cellY + ty);
                const int x = cx(k) - 8 * u + tx * u + u / 2;
                const int y = cy(k) - 8 * u + ty * u + u / 2;
                if (texel[1] > 200) {
                    EXPECT_TRUE(lit(x, y)) << char(code) << " texel " << tx << ", " << ty;
                } else if (texel[1] < 30) {
                    EXPECT_FALSE(lit(x, y)) << char(code) << " texel " << tx << ", " << ty;
                }
            }
    }
    if (HasFailure()) window->savePpm("text_render_font.ppm");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextRender, testing::Values(Size{640, 480, 2}, Size{1280, 1024, 3}),
                         [](const testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
