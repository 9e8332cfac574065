// The screen layout: every value for the stock window, a 1280 x 1024 desktop (odd unit), a
// 1920 x 1080 desktop, a 320 x 240 screen (unit 1) and a portrait phone (the composition on a
// band); then, for a table of screen shapes and sizes, that the logo, the tags and every
// page's glyphs lie whole inside the screen and centred, in proportion.
#include "show/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "show/show_state.h"
#include "show/text.h"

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
    int32_t logoX, logoY;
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
    // W, H, u, stripe, emblem x, y, top bar, bottom bar, line, shade, logo x, y,
    // logo quad, top shade, bottom shade, big glyph, text origin x, y, centre x, y,
    // tag glyph, tag origin x, y, small glyph, label, debug half w, h, debug origin x, y,
    // screen quad, scanline s at the bottom row
    {640, 480, 2, 4, 4, 446, 112, 40, 4, 16, 64, 0,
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
    {1280, 1024, 3, 10, 6, 973, 168, 60, 6, 24, 256, 0,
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
    {1920, 1080, 4, 10, 8, 1012, 224, 80, 8, 32, 448, 0,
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
    // Unit 1: at unit 2 the logo (512) and a page (608) would be wider than the screen.
    {320, 240, 1, 2, 2, 223, 56, 20, 2, 8, 32, 0,
     {256, 0, 0, 0, 0, 56, 256, 56},
     {320, 58, 0, 58, 0, 66, 320, 66},
     {320, 210, 0, 210, 0, 218, 320, 218},
     {8, 8, 8, -8, -8, -8, -8, 8},
     -2, 91, 160.0f, 138.0f,
     {4, 4, 4, -4, -4, -4, -4, 4},
     288, 225,
     {2, 4, 2, -4, -2, -4, -2, 4},
     {33, 9, 33, 1, 1, 1, 1, 9},
     2, 4, 248, 64,
     {320, 0, 0, 0, 0, 240, 320, 240},
     0.9375f},
    // Portrait: the composition on a band 810 rows high (a 4:3 screen of this width) from
    // row 555; the bars cover the rows above and below it.
    {1080, 1920, 2, 19, 4, 1331, 667, 595, 4, 16, 284, 555,
     {512, 0, 0, 0, 0, 112, 512, 112},
     {1080, 671, 0, 671, 0, 687, 1080, 687},
     {1080, 1305, 0, 1305, 0, 1321, 1080, 1321},
     {16, 16, 16, -16, -16, -16, -16, 16},
     216, 902, 540.0f, 996.0f,
     {8, 8, 8, -8, -8, -8, -8, 8},
     1016, 1335,
     {4, 8, 4, -8, -4, -8, -4, 8},
     {66, 18, 66, 2, 2, 2, 2, 18},
     4, 8, 936, 683,
     {1080, 0, 0, 0, 0, 1920, 1080, 1920},
     7.5f},
};
// clang-format on

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, EveryValueForTheWindowSize) {
    const LayoutCase& c = GetParam();
    resetShow();
    computeScreenLayout(c.width, c.height);

    EXPECT_EQ(show.scaleUnit, c.unit);
    EXPECT_EQ(show.layout.stripeHeight, c.stripeHeight);
    const int32_t u = c.unit;
    EXPECT_EQ(quadOf(show.layout.emblemQuad), (Quad{16 * u, 0, 0, 0, 0, 16 * u, 16 * u, 16 * u}));
    EXPECT_EQ(show.layout.emblemX, c.emblemX);
    EXPECT_EQ(show.layout.emblemY, c.emblemY);
    EXPECT_EQ(show.layout.topBarHeight, c.topBar);
    EXPECT_EQ(show.layout.bottomBarHeight, c.bottomBar);
    EXPECT_EQ(show.layout.lineHeight, c.line);
    EXPECT_EQ(show.layout.shadeHeight, c.shade);
    EXPECT_EQ(show.layout.logoX, c.logoX);
    EXPECT_EQ(show.layout.logoY, c.logoY);
    EXPECT_EQ(quadOf(show.layout.logoQuad), c.logoQuad);
    EXPECT_EQ(quadOf(show.layout.shadeQuads), c.topShade);
    EXPECT_EQ(quadOf(show.layout.shadeQuads + 8), c.bottomShade);
    EXPECT_EQ(show.layout.bigHalfWidth, 8 * u);
    EXPECT_EQ(show.layout.bigHalfHeight, 8 * u);
    EXPECT_EQ(quadOf(show.layout.bigGlyphQuad), c.bigGlyph);
    EXPECT_EQ(show.layout.textOriginX, c.textOriginX);
    EXPECT_EQ(show.layout.textOriginY, c.textOriginY);
    EXPECT_FLOAT_EQ(show.layout.contentCentreX, c.centreX);
    EXPECT_FLOAT_EQ(show.layout.contentCentreY, c.centreY);
    EXPECT_EQ(show.layout.tagHalfSize, 4 * u);
    EXPECT_EQ(quadOf(show.layout.tagGlyphQuad), c.tagGlyph);
    EXPECT_EQ(show.layout.tagOriginX, c.tagOriginX);
    EXPECT_EQ(show.layout.tagOriginY, c.tagOriginY);
    EXPECT_EQ(show.layout.smallHalfWidth, 2 * u);
    EXPECT_EQ(show.layout.smallHalfHeight, 4 * u);
    EXPECT_EQ(quadOf(show.layout.smallGlyphQuad), c.smallGlyph);
    EXPECT_EQ(quadOf(show.layout.labelQuad), c.label);
    EXPECT_EQ(show.layout.debugHalfWidth, c.debugHalfWidth);
    EXPECT_EQ(show.layout.debugHalfHeight, c.debugHalfHeight);
    EXPECT_EQ(quadOf(show.layout.debugGlyphQuad), c.smallGlyph);
    EXPECT_EQ(show.layout.debugOriginX, c.debugOriginX);
    EXPECT_EQ(show.layout.debugOriginY, c.debugOriginY);
    EXPECT_EQ(quadOf(show.layout.screenQuad), c.screen);
    const float t = 1.0f / 256.0f;
    const float expectedScan[8] = {0, t, 0, 0, c.scanlineS, 0, c.scanlineS, t};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(show.layout.scanlineTexCoords[i], expectedScan[i]) << i;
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
        EXPECT_EQ(show.layout.stripeHeight, c.stripe) << "height " << c.height;
    }
}

// ---- Any screen shape and size ----

struct Box {
    int32_t left, top, right, bottom;  // right and bottom exclusive
};

Box unite(Box a, Box b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

struct Screen {
    int32_t width, height;
    int32_t unit;  // width / 400 but at least 2 where that fits, else the largest that does
    const char* what;
};

// clang-format off
const Screen screens[] = {
    {1080, 1920, 2, "9:16 phone"},       {1170, 2532, 2, "phone at 3 pixels a point"},
    {390, 844, 1, "phone in points"},    {768, 1024, 2, "tablet, portrait"},
    {640, 480, 2, "the stock window"},   {1024, 768, 2, "4:3"},
    {1600, 1200, 4, "4:3"},              {1280, 1024, 3, "5:4"},
    {1280, 720, 3, "16:9"},              {1366, 768, 3, "16:9 laptop"},
    {1920, 1080, 4, "16:9"},             {3840, 2160, 9, "16:9"},
    {640, 360, 1, "small 16:9"},         {2560, 1080, 5, "21:9"},
    {3440, 1440, 7, "21:9"},             {320, 240, 1, "the smallest"},
    {400, 300, 1, "small 4:3"},          {607, 479, 1, "a pixel short of unit 2"},
    {610, 390, 2, "just wide and tall enough for unit 2"},
    {700, 300, 1, "wide and low"},       {1000, 1000, 2, "square"},
    {999, 1001, 2, "just portrait"},
};
// clang-format on

void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.width << " x " << s.height << " (" << s.what << ")";
}

class AnyScreen : public testing::TestWithParam<Screen> {};

TEST_P(AnyScreen, LogoTagsAndPagesWholeCentredAndInProportion) {
    const Screen s = GetParam();
    const int32_t w = s.width, h = s.height;
    resetShow();
    show.windowWidth = w;
    show.windowHeight = h;
    computeScreenLayout(w, h);
    const int32_t u = show.scaleUnit;
    EXPECT_EQ(u, s.unit);

    // The letterbox: bars at the screen's edges, the lines between them and the content.
    const int32_t topLineEnd = show.layout.topBarHeight + show.layout.lineHeight;
    const int32_t bottomLineStart = h - show.layout.bottomBarHeight - show.layout.lineHeight;
    ASSERT_LT(topLineEnd, bottomLineStart);
    // The stage is centred; on a portrait screen it is no taller than a 4:3 screen of the
    // same width, so the logo, page and tags stay together.
    const int32_t stageBottom = show.layout.stageTop + show.layout.stageHeight;
    EXPECT_LE(std::abs(show.layout.stageTop - (h - stageBottom)), 1);
    if (h > w) {
        EXPECT_LE(show.layout.stageHeight, w * 3 / 4);
    } else {
        EXPECT_EQ(show.layout.stageHeight, h);
    }

    // The logo: whole, inside the top bar, centred, at the artwork's 256 x 56 proportion.
    const int32_t logoWidth = show.layout.logoQuad[0], logoHeight = show.layout.logoQuad[5];
    EXPECT_EQ(logoWidth * 56, logoHeight * 256);
    EXPECT_GE(show.layout.logoX, 0);
    EXPECT_LE(show.layout.logoX + logoWidth, w);
    EXPECT_GE(show.layout.logoY, 0);
    EXPECT_LE(show.layout.logoY + logoHeight, show.layout.topBarHeight);
    EXPECT_LE(std::abs(2 * show.layout.logoX + logoWidth - w), 1);

    // The tags: every glyph of the four, whole, in the bottom bar. The emblem at rest too.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = show.layout.tagOriginX + 9 * u * i, y = show.layout.tagOriginY;
        EXPECT_GE(x - show.layout.tagHalfSize, 0) << "tag glyph " << i;
        EXPECT_LE(x + show.layout.tagHalfSize, w) << "tag glyph " << i;
        EXPECT_GE(y - show.layout.tagHalfSize, h - show.layout.bottomBarHeight) << "tag glyph " << i;
        EXPECT_LE(y + show.layout.tagHalfSize, h) << "tag glyph " << i;
    }
    EXPECT_GE(show.layout.emblemX, 0);
    EXPECT_GE(show.layout.emblemY, h - show.layout.bottomBarHeight);
    EXPECT_LE(show.layout.emblemY + show.layout.emblemQuad[5], h);
    EXPECT_LT(show.layout.emblemX + show.layout.emblemQuad[0],
              show.layout.tagOriginX - show.layout.tagHalfSize);

    // Every page, laid out as the text layer places it: each glyph cell (spaces included, so
    // the box is the page's) whole between the blue lines, the page centred across the screen
    // and in the content (the layout puts it u below the middle), glyphs square.
    EXPECT_EQ(show.layout.bigGlyphQuad[0], show.layout.bigGlyphQuad[1]);
    for (int32_t page = 1; page <= 6; ++page) {
        show.pageText = pageTable[page];
        layoutPage(1);
        Box box{w, h, 0, 0};
        for (int32_t i = 0; i < show.text.textLength; ++i) {
            if (show.pageText[i] == '\r') continue;
            const GlyphRecord& r = show.text.glyphRecords[i];
            const int32_t x = static_cast<int32_t>(r.x), y = static_cast<int32_t>(r.y);
            box = unite(box, {x - show.layout.bigHalfWidth, y - show.layout.bigHalfHeight,
                              x + show.layout.bigHalfWidth, y + show.layout.bigHalfHeight});
        }
        EXPECT_GE(box.left, 0) << "page " << page;
        EXPECT_LE(box.right, w) << "page " << page;
        EXPECT_GE(box.top, topLineEnd) << "page " << page;
        EXPECT_LE(box.bottom, bottomLineStart) << "page " << page;
        EXPECT_LE(std::abs(box.left + box.right - w), 1) << "page " << page;
        EXPECT_LE(std::abs((box.top + box.bottom) - (topLineEnd + bottomLineStart) - 2 * u), 1)
            << "page " << page;
        // The glyphs spiral into the content centre when typed out: it is the page's middle.
        EXPECT_LE(std::abs(2.0f * show.layout.contentCentreX - static_cast<float>(box.left + box.right)),
                  1.0f);
        EXPECT_LE(
            std::abs(2.0f * show.layout.contentCentreY - static_cast<float>(topLineEnd + bottomLineStart)),
            1.0f);
    }
}

// A resized window or a rotated phone computes the layout again: the result is the new size's
// alone, whatever size came before.
TEST_P(AnyScreen, ComputedAgainAfterAnotherSizeGivesTheSameLayout) {
    const Screen s = GetParam();
    resetShow();
    computeScreenLayout(s.width, s.height);
    const ScreenLayout fresh = show.layout;
    for (const Screen& before :
         {Screen{1080, 1920, 2, ""}, Screen{320, 240, 1, ""}, Screen{3440, 1440, 7, ""}}) {
        computeScreenLayout(before.width, before.height);
        computeScreenLayout(s.width, s.height);
        EXPECT_EQ(std::memcmp(&show.layout, &fresh, sizeof fresh), 0)
            << "after " << before.width << " x " << before.height;
        EXPECT_EQ(show.scaleUnit, s.unit);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, AnyScreen, testing::ValuesIn(screens),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
