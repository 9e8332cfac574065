// The screen layout for the window sizes the show meets: the stock window, a 1280 x 1024
// desktop (odd unit) and a 1920 x 1080 desktop.
#include "show/layout.h"

#include <gtest/gtest.h>

#include <array>

#include "show/show_state.h"

namespace {

using Quad = std::array<int32_t, 8>;

Quad quadOf(const int32_t* values) {
    Quad quad;
    for (int i = 0; i < 8; ++i) quad[i] = values[i];
    return quad;
}

struct LayoutCase {
    int32_t width, height;
    int32_t unit, stripeHeight;
    int32_t emblemX, emblemY;
    int32_t topBar, bottomBar, line, shade;
    int32_t logoX;
    Quad logoQuad;
    Quad topShade, bottomShade;
    Quad bigGlyph;
    int32_t textOriginX, textOriginY;
    float centreX, centreY;
    Quad tagGlyph;
    int32_t tagOriginX, tagOriginY;
    Quad smallGlyph;
    Quad label;
    int32_t debugHalfWidth, debugHalfHeight;
    int32_t debugOriginX, debugOriginY;
    Quad screen;
    float scanlineS;
};

// clang-format off
const LayoutCase layoutCases[] = {
    // W, H, u, stripe, emblem x, y, top bar, bottom bar, line, shade, logo x,
    // logo quad, top shade, bottom shade, big glyph, text origin x, y, centre x, y,
    // tag glyph, tag origin x, y, small glyph, label, debug half w, h, debug origin x, y,
    // screen quad, scanline s at the bottom row
    {640, 480, 2, 4, 4, 446, 112, 40, 4, 16, 64,
     {512, 0, 0, 0, 0, 112, 512, 112},
     {640, 116, 0, 116, 0, 132, 640, 132},
     {640, 420, 0, 420, 0, 436, 640, 436},
     {16, 16, 16, -16, -16, -16, -16, 16},
     -4, 182, 320.0f, 276.0f,
     {8, 8, 8, -8, -8, -8, -8, 8},
     576, 450,
     {4, 8, 4, -8, -4, -8, -4, 8},
     {66, 18, 66, 2, 2, 2, 2, 18},
     4, 8, 496, 128,
     {640, 0, 0, 0, 0, 480, 640, 480},
     1.875f},
    {1280, 1024, 3, 10, 6, 973, 168, 60, 6, 24, 256,
     {768, 0, 0, 0, 0, 168, 768, 168},
     {1280, 174, 0, 174, 0, 198, 1280, 198},
     {1280, 934, 0, 934, 0, 958, 1280, 958},
     {24, 24, 24, -24, -24, -24, -24, 24},
     154, 425, 640.0f, 566.0f,
     {12, 12, 12, -12, -12, -12, -12, 12},
     1184, 979,
     {6, 12, 6, -12, -6, -12, -6, 12},
     {99, 27, 99, 3, 3, 3, 3, 27},
     6, 12, 1064, 192,
     {1280, 0, 0, 0, 0, 1024, 1280, 1024},
     4.0f},
    {1920, 1080, 4, 10, 8, 1012, 224, 80, 8, 32, 448,
     {1024, 0, 0, 0, 0, 224, 1024, 224},
     {1920, 232, 0, 232, 0, 264, 1920, 264},
     {1920, 960, 0, 960, 0, 992, 1920, 992},
     {32, 32, 32, -32, -32, -32, -32, 32},
     312, 424, 960.0f, 612.0f,
     {16, 16, 16, -16, -16, -16, -16, 16},
     1792, 1020,
     {8, 16, 8, -16, -8, -16, -8, 16},
     {132, 36, 132, 4, 4, 4, 4, 36},
     8, 16, 1632, 256,
     {1920, 0, 0, 0, 0, 1080, 1920, 1080},
     4.21875f},
};
// clang-format on

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, EveryValueForTheWindowSize) {
    const LayoutCase& c = GetParam();
    layout = ScreenLayout{};
    show = initialShowState();
    computeScreenLayout(c.width, c.height);

    EXPECT_EQ(show.scaleUnit, c.unit);
    EXPECT_EQ(layout.stripeHeight, c.stripeHeight);
    const int32_t u = c.unit;
    EXPECT_EQ(quadOf(layout.emblemQuad), (Quad{16 * u, 0, 0, 0, 0, 16 * u, 16 * u, 16 * u}));
    EXPECT_EQ(layout.emblemX, c.emblemX);
    EXPECT_EQ(layout.emblemY, c.emblemY);
    EXPECT_EQ(layout.topBarHeight, c.topBar);
    EXPECT_EQ(layout.bottomBarHeight, c.bottomBar);
    EXPECT_EQ(layout.lineHeight, c.line);
    EXPECT_EQ(layout.shadeHeight, c.shade);
    EXPECT_EQ(layout.logoX, c.logoX);
    EXPECT_EQ(quadOf(layout.logoQuad), c.logoQuad);
    EXPECT_EQ(quadOf(layout.shadeQuads), c.topShade);
    EXPECT_EQ(quadOf(layout.shadeQuads + 8), c.bottomShade);
    EXPECT_EQ(layout.bigHalfWidth, 8 * u);
    EXPECT_EQ(layout.bigHalfHeight, 8 * u);
    EXPECT_EQ(quadOf(layout.bigGlyphQuad), c.bigGlyph);
    EXPECT_EQ(layout.textOriginX, c.textOriginX);
    EXPECT_EQ(layout.textOriginY, c.textOriginY);
    EXPECT_FLOAT_EQ(layout.contentCentreX, c.centreX);
    EXPECT_FLOAT_EQ(layout.contentCentreY, c.centreY);
    EXPECT_EQ(layout.tagHalfSize, 4 * u);
    EXPECT_EQ(quadOf(layout.tagGlyphQuad), c.tagGlyph);
    EXPECT_EQ(layout.tagOriginX, c.tagOriginX);
    EXPECT_EQ(layout.tagOriginY, c.tagOriginY);
    EXPECT_EQ(layout.smallHalfWidth, 2 * u);
    EXPECT_EQ(layout.smallHalfHeight, 4 * u);
    EXPECT_EQ(quadOf(layout.smallGlyphQuad), c.smallGlyph);
    EXPECT_EQ(quadOf(layout.labelQuad), c.label);
    EXPECT_EQ(layout.debugHalfWidth, c.debugHalfWidth);
    EXPECT_EQ(layout.debugHalfHeight, c.debugHalfHeight);
    EXPECT_EQ(quadOf(layout.debugGlyphQuad), c.smallGlyph);
    EXPECT_EQ(layout.debugOriginX, c.debugOriginX);
    EXPECT_EQ(layout.debugOriginY, c.debugOriginY);
    EXPECT_EQ(quadOf(layout.screenQuad), c.screen);
    const float t = 1.0f / 256.0f;
    const float expectedScan[8] = {0, t, 0, 0, c.scanlineS, 0, c.scanlineS, t};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(layout.scanlineTexCoords[i], expectedScan[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LayoutTest, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The band height takes 0.01 as a single-precision value, which lies just below 0.01.
TEST(LayoutStripeHeight, TruncatesJustBelowWholeHundredths) {
    const struct { int32_t height, stripe; } cases[] = {{480, 4}, {600, 5}, {1000, 9}, {99, 0}, {1080, 10}};
    for (const auto& c : cases) {
        computeScreenLayout(640, c.height);
        EXPECT_EQ(layout.stripeHeight, c.stripe) << "height " << c.height;
    }
}

// Narrow windows keep u = 2 and push the logo off both sides.
TEST(LayoutNarrowWindow, UnitStaysTwoAndLogoStartsLeftOfTheWindow) {
    computeScreenLayout(400, 300);
    EXPECT_EQ(show.scaleUnit, 2);
    EXPECT_EQ(layout.logoX, -56);
    EXPECT_EQ(layout.textOriginX, -124);
}

}  // namespace
