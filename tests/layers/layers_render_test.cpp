// The boot screen, the star tunnel and the overlays drawn through the real OpenGL into a real
// window, read back and checked where a person would look: at 640 x 480 (u = 2) and at
// 1280 x 960 (u = 3, where half-unit positions truncate). Drawings of the atlases are checked
// against the committed bitmaps, texel by texel, so the tests follow the artwork.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/resources.h"
#include "show/gl_state.h"
#include "show/helpers.h"
#include "show/boot.h"
#include "show/layout.h"
#include "show/overlays.h"
#include "show/show_state.h"
#include "show/text.h"
#include "show/tunnel.h"
#include "tests/support/gl_window.h"

namespace {

constexpr float pi = 3.14159265358979f;

struct Rgb {
    int r, g, b;
};

int toByte(float v) {
    return static_cast<int>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f));
}
Rgb rgbOf(float r, float g, float b) {
    return {toByte(r), toByte(g), toByte(b)};
}
Rgb add(Rgb a, Rgb b) {
    return {std::min(255, a.r + b.r), std::min(255, a.g + b.g), std::min(255, a.b + b.b)};
}
bool near(GlRgb seen, GlRgb want, int tolerance) {
    return std::abs(seen.r - want.r) <= tolerance && std::abs(seen.g - want.g) <= tolerance &&
           std::abs(seen.b - want.b) <= tolerance;
}
bool near(GlRgb seen, Rgb want, int tolerance) {
    return near(seen, GlRgb{want.r, want.g, want.b}, tolerance);
}

// Atlas A as committed, for expected texels (x, y from the image's top-left).
struct Atlas {
    PlatformBitmap bitmap{};
    bool ok = false;
    explicit Atlas(int32_t id) { ok = platformLoadBitmap(id, &bitmap); }
    ~Atlas() {
        if (ok) platformFreeBitmap(&bitmap);
    }
    Rgb texel(int x, int y) const {
        const uint8_t* p = bitmap.pixels + (bitmap.height - 1 - y) * bitmap.stride + 3 * x;
        return {p[2], p[1], p[0]};
    }
    bool anyLit(int x0, int y0, int w, int h) const {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (texel(x, y).r + texel(x, y).g + texel(x, y).b > 0) return true;
        return false;
    }
};

// The texel a nearest-filtered pixel samples along one axis, or -1 where the pixel's centre
// falls too close to a texel edge for rounding to be certain.
int nearestTexel(int pixel, int pixels, int texels) {
    const double t = (pixel + 0.5) * texels / pixels;
    if (std::fabs(t - std::round(t)) < 0.05) return -1;
    return static_cast<int>(std::floor(t));
}

class LayersRender : public ::testing::TestWithParam<int> {
   protected:
    void SetUp() override { open(GetParam(), GetParam() * 3 / 4); }

    void open(int width, int height) {
        w = width;
        h = height;
        window = std::make_unique<GlWindow>(w, h);
        ASSERT_TRUE(window->ok());
        resetShow();
        show.windowWidth = w;
        show.windowHeight = h;
        computeScreenLayout(w, h);
        u = show.scaleUnit;
        ASSERT_TRUE(initGl(0));
    }

    // What drawFrame does before the two-dimensional layers.
    void begin2d(Rgb clear) {
        glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        setOrtho(w, h);
        if (show.textured) glBindTexture(GL_TEXTURE_2D, atlasA);
    }

    // F2 as the hot key sets it.
    void wireframe() {
        show.textured = 0;
        glBindTexture(GL_TEXTURE_2D, 0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }

    // Compares the box (x0, y0, width, height) with an atlas-A region of tw x th texels at
    // (tx, ty), each expected pixel being base + texel x tint (additive; with `squared`, the
    // texel times itself); returns the number of mismatches.
    int compareRegion(const Atlas& atlas, int x0, int y0, int width, int height, int tx, int ty, int tw,
                      int th, Rgb base, Rgb tint = {255, 255, 255}, bool squared = false) {
        int bad = 0;
        for (int y = 0; y < height; ++y) {
            const int ky = nearestTexel(y, height, th);
            if (ky < 0) continue;
            for (int x = 0; x < width; ++x) {
                const int kx = nearestTexel(x, width, tw);
                if (kx < 0 || x0 + x < 0 || x0 + x >= w) continue;
                Rgb t = atlas.texel(tx + kx, ty + ky);
                if (squared) t = {t.r * t.r / 255, t.g * t.g / 255, t.b * t.b / 255};
                const Rgb want = add(base, {toByte(t.r * tint.r / 65025.0f), toByte(t.g * tint.g / 65025.0f),
                                            toByte(t.b * tint.b / 65025.0f)});
                const GlRgb seen = window->pixel(x0 + x, y0 + y);
                if (!near(seen, want, 3)) {
                    if (bad < 5)
                        ADD_FAILURE()
                            << "pixel (" << x0 + x << ", " << y0 + y << ") is " << seen.r << "," << seen.g
                            << "," << seen.b << " not " << want.r << "," << want.g << "," << want.b;
                    ++bad;
                }
            }
        }
        return bad;
    }

    void expectPixel(int x, int y, Rgb want, const char* what, int tolerance = 2) {
        const GlRgb seen = window->pixel(x, y);
        EXPECT_TRUE(near(seen, want, tolerance))
            << what << " at (" << x << ", " << y << ") is " << seen.r << "," << seen.g << "," << seen.b
            << ", want " << want.r << "," << want.g << "," << want.b;
    }

    int w = 0, h = 0, u = 0;
    std::unique_ptr<GlWindow> window;
};

const Rgb black = {0, 0, 0};
const Rgb white = {255, 255, 255};
const Rgb bootRgb = rgbOf(0.25f, 0.3125f, 0.375f);
// A screen colour no layer uses, so gaps that show it are plainly gaps.
const Rgb behind = {0, 128, 0};

// ---- Boot screen ----

TEST_P(LayersRender, BootFrameRectanglesAndGaps) {
    show.text.textLength = 0;  // the frame alone
    begin2d(behind);
    drawBootLayer();
    const struct {
        int x, y;
        Rgb colour;
        const char* what;
    } probes[] = {
        {w / 2, 5 * u, white, "title bar between the drag stripes"},
        {w / 2, 3 * u, bootRgb, "upper drag stripe"},
        {w / 2, 7 * u, bootRgb, "lower drag stripe"},
        {w / 2, 9 * u, white, "title bar below the stripes"},
        {w - 53 * u / 2 - 1, 5 * u, white, "title bar's last column"},
        {w - 53 * u / 2, 5 * u, behind, "gap before the first gadget"},
        {w - 51 * u / 2, 0, white, "first gadget box"},
        {w - 45 * u / 2 + 3 * u, 6 * u, black, "first gadget's front square"},
        {w - 47 * u / 2, 2 * u, white, "inside of the rear square"},
        {w - 27 * u / 2 - 1, 0, behind, "gap before the second gadget"},
        {w - 25 * u / 2 + u / 2, u + u / 2, black, "second gadget's rear square"},
        {w - 19 * u / 2 + 2 * u, 5 * u, white, "inside of the front square"},
        {w - 3 * u / 2 - 1, 0, behind, "gap before the title bar's end"},
        {w - 1, 9 * u, white, "right end of the title bar"},
        {u - 1, h / 2, white, "left border"},
        {u, h / 2, behind, "screen inside the left border"},
        {w - u, h / 2, white, "right border"},
        {w / 2, h - 1, white, "bottom border"},
        {w / 2, h - u - 1, behind, "screen above the bottom border"},
        {w - 3 * u, h - 6 * u + u / 2, bootRgb, "sizing gadget's ground"},
        {w - 3 * u, h - 7 * u, white, "sizing gadget's upper bar"},
        {w - 6 * u + u / 2, h - 7 * u + u / 2, white, "sizing gadget's dot"},
        {w - 8 * u, h - 9 * u, white, "sizing gadget's outline"},
    };
    for (const auto& p : probes) expectPixel(p.x, p.y, p.colour, p.what);
}

TEST_P(LayersRender, BootLabelAddsAtlasLabelToItsGround) {
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    // Dark letters on a white strip: both must be there to read as a label.
    ASSERT_TRUE(atlas.anyLit(192, 0, 64, 8));
    show.text.textLength = 0;
    begin2d(behind);
    drawBootLayer();
    EXPECT_EQ(compareRegion(atlas, u, u, 32 * u, 8 * u, 192, 0, 64, 8, bootRgb), 0);
    int saturated = 0, ground = 0;
    for (int x = u; x < 33 * u; ++x) {
        const GlRgb p = window->pixel(x, 5 * u);
        saturated += near(p, white, 2);
        ground += near(p, bootRgb, 40);
    }
    EXPECT_GT(saturated, 0);
    EXPECT_GT(ground, 0);
}

TEST_P(LayersRender, BootTextStartsAtTheBorderAndEndsInTheCursor) {
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    show.pageText = bootText;
    layoutPage(0);
    begin2d(bootRgb);
    drawBootLayer();
    EXPECT_EQ(show.text.typedCount, 367);
    // Line 0's first glyph, "C": cell 3 of row 4 of the small font, centred at (6u, 15u).
    ASSERT_TRUE(atlas.anyLit(24, 160, 8, 8));
    EXPECT_EQ(compareRegion(atlas, 4 * u, 11 * u, 4 * u, 8 * u, 24, 160, 8, 8, bootRgb), 0);
    // The circled c of line 0 (code 94, the 11th column).
    EXPECT_EQ(compareRegion(atlas, 2 * u + 4 * u * 11 - 2 * u, 11 * u, 4 * u, 8 * u, 8 * 14, 128 + 8 * 5, 8,
                            8, bootRgb),
              0);
    // The last line shows the cursor block (code 126) in the cursor colour, never the "@".
    const float cursor[3] = {(0.25f + 64.0f) / 256.0f, (0.3125f + 48.0f) / 256.0f, (0.375f + 48.0f) / 256.0f};
    const int cx = 6 * u, cy = 111 * u;
    const Rgb cursorRgb = rgbOf(cursor[0], cursor[1], cursor[2]);
    expectPixel(cx, cy, add(bootRgb, cursorRgb), "cursor block");
    EXPECT_EQ(compareRegion(atlas, cx - 2 * u, cy - 4 * u, 4 * u, 8 * u, 8 * 14, 128 + 8 * 7, 8, 8, bootRgb,
                            cursorRgb),
              0)
        << "cursor cell";
    // Line 11, the loading line, stands right above it: its "L" at (6u, 103u) in white.
    EXPECT_EQ(compareRegion(atlas, 4 * u, 99 * u, 4 * u, 8 * u, 8 * 12, 128 + 8 * 4, 8, 8, bootRgb), 0);
    int lit = 0;
    for (int y = 99 * u; y < 107 * u; ++y) lit += near(window->pixel(6 * u, y), white, 2);
    EXPECT_GT(lit, 0);
}

TEST_P(LayersRender, WireframeBootScreenIsOutlinesOnly) {
    show.pageText = bootText;
    layoutPage(0);
    wireframe();
    begin2d(behind);
    drawBootLayer();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    expectPixel(w / 2, 5 * u, behind, "inside of the title bar");
    expectPixel(u / 2 + 0, h / 2, behind, "inside of... the left border is u wide", u > 2 ? 2 : 255);
    int edge = 0;
    for (int y = 0; y < 2; ++y) edge += near(window->pixel(w / 4, y), white, 2);
    EXPECT_GT(edge, 0) << "the title bar's top edge";
}

TEST_P(LayersRender, NoiseBandsAreWholeBandsSplitOnASixteenPixelGrid) {
    show.noiseBarOn = 1;
    show.randomState = 0xD000D49D;
    begin2d(behind);
    drawNoiseBarLayer();
    const int band = show.layout.stripeHeight;
    ASSERT_GT(band, 0);
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    auto at = [&](int x, int y) {
        const uint8_t* p = &rows[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
        return GlRgb{p[0], p[1], p[2]};
    };
    int splits = 0, colourChanges = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const GlRgb p = at(x, y);
            ASSERT_FALSE(near(p, behind, 0)) << "unfilled pixel (" << x << ", " << y << ")";
            // Every row of a band repeats the band's first row.
            if (y % band != 0) {
                ASSERT_TRUE(near(p, at(x, y - y % band), 0)) << x << ", " << y;
            }
            if (x > 0 && !near(p, at(x - 1, y), 0)) {
                ASSERT_EQ(x % 16, 0) << "split off the grid in row " << y;
                splits += y % band == 0;
            }
        }
        if (y > 0 && y % band == 0 && !near(at(0, y), at(0, y - 1), 0)) ++colourChanges;
    }
    // Split bands and runs of equal colour both show.
    EXPECT_GT(splits, 0);
    EXPECT_GT(colourChanges, 0);
    EXPECT_LT(colourChanges, h / band - 1);
}

TEST(NoiseBands, WindowUnderAHundredPixelsHighShowsNone) {
    // The band height is 1% of the window height, truncated: 0 below 100 pixels.
    GlWindow window(640, 90);
    ASSERT_TRUE(window.ok());
    resetShow();
    show.windowWidth = 640;
    show.windowHeight = 90;
    computeScreenLayout(640, 90);
    ASSERT_TRUE(initGl(0));
    show.noiseBarOn = 1;
    glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    setOrtho(640, 90);
    const uint32_t before = show.randomState;
    drawNoiseBarLayer();
    EXPECT_NE(show.randomState, before) << "the bands still use up random values";
    for (const int y : {0, 1, 45, 89})
        for (const int x : {0, 320, 639}) EXPECT_TRUE(near(window.pixel(x, y), behind, 1)) << x << ", " << y;
}

// ---- Overlays ----

TEST_P(LayersRender, LetterboxBarsLinesAndShades) {
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    const Rgb grey = {128, 128, 128};
    begin2d(grey);
    drawShadeStripLayer();
    drawLetterboxLayer();
    const Rgb blue = rgbOf(0.125f, 0.375f, 0.84375f);
    const Rgb halfAndBlue = {64, 64, 64 + 16};
    const struct {
        int y;
        Rgb colour;
        int tolerance;
        const char* what;
    } bands[] = {
        {0, black, 2, "top bar"},
        {56 * u - 1, black, 2, "top bar's last row"},
        {56 * u, blue, 2, "top blue line"},
        {58 * u - 1, blue, 2, "top blue line's last row"},
        {58 * u, halfAndBlue, 5, "top shade along the line"},
        {66 * u - 1, grey, 5, "top shade's far edge"},
        {66 * u, grey, 0, "content"},
        {h / 2, grey, 0, "content"},
        {h - 30 * u - 1, grey, 0, "content"},
        {h - 30 * u, grey, 5, "bottom shade's far edge"},
        {h - 22 * u - 1, halfAndBlue, 5, "bottom shade along the line"},
        {h - 22 * u, blue, 2, "bottom blue line"},
        {h - 20 * u - 1, blue, 2, "bottom blue line's last row"},
        {h - 20 * u, black, 2, "bottom bar"},
        {h - 1, black, 2, "bottom bar's last row"},
    };
    for (const auto& b : bands) {
        expectPixel(4, b.y, b.colour, b.what, b.tolerance);
        expectPixel(w - 4, b.y, b.colour, b.what, b.tolerance);
    }
    if (u == 2) {
        EXPECT_EQ(show.layout.logoX, 64);
    }
    // The logo, 256u x 56u, centred in the top bar and drawn opaque at u pixels per texel.
    ASSERT_TRUE(atlas.anyLit(0, 198, 16, 56));
    ASSERT_TRUE(atlas.anyLit(200, 198, 56, 56));
    EXPECT_EQ(compareRegion(atlas, show.layout.logoX, 0, 256 * u, 56 * u, 0, 198, 256, 56, black), 0);
}

// A portrait screen: the composition is a band as tall as a 4:3 screen of the same width,
// centred; the bars reach the screen's edges and the logo sits at the band's top.
class PortraitLetterbox : public LayersRender {
   protected:
    void SetUp() override { open(640, 1000); }
};

TEST_F(PortraitLetterbox, BarsCoverAboveAndBelowTheBandAndTheLogoTopsIt) {
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    ASSERT_EQ(u, 2);
    const int top = show.layout.stageTop, bottom = show.layout.stageTop + show.layout.stageHeight;
    ASSERT_EQ(top, 260);
    ASSERT_EQ(bottom, 740);
    const Rgb grey = {128, 128, 128};
    begin2d(grey);
    drawShadeStripLayer();
    drawLetterboxLayer();
    const Rgb blue = rgbOf(0.125f, 0.375f, 0.84375f);
    const Rgb halfAndBlue = {64, 64, 64 + 16};
    const struct {
        int y;
        Rgb colour;
        int tolerance;
        const char* what;
    } bands[] = {
        {0, black, 2, "bar above the band"},
        {top - 1, black, 2, "bar above the band"},
        {top + 56 * u - 1, black, 2, "top bar's last row"},
        {top + 56 * u, blue, 2, "top blue line"},
        {top + 58 * u, halfAndBlue, 5, "top shade along the line"},
        {top + 66 * u, grey, 0, "content"},
        {h / 2, grey, 0, "content"},
        {bottom - 30 * u - 1, grey, 0, "content"},
        {bottom - 22 * u - 1, halfAndBlue, 5, "bottom shade along the line"},
        {bottom - 22 * u, blue, 2, "bottom blue line"},
        {bottom - 20 * u, black, 2, "bottom bar"},
        {bottom, black, 2, "bar below the band"},
        {h - 1, black, 2, "bar below the band"},
    };
    for (const auto& b : bands) {
        expectPixel(4, b.y, b.colour, b.what, b.tolerance);
        expectPixel(w - 4, b.y, b.colour, b.what, b.tolerance);
    }
    EXPECT_EQ(compareRegion(atlas, show.layout.logoX, top, 256 * u, 56 * u, 0, 198, 256, 56, black), 0);
}

TEST_P(LayersRender, TagsPulseOneAfterAnother) {
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    show.showClock = 10.0f;
    show.tunnelStartClock = 10.0f;
    begin2d(black);
    drawTagLayer();
    EXPECT_EQ(show.tags.tagIndex, 0);
    EXPECT_EQ(show.tags.tagArmed, 1);
    // " JOV": glyph centres 9u apart from (W - 32u, H - 15u), 8u square from 16 x 16 cells.
    if (u == 2) {
        EXPECT_EQ(show.layout.tagOriginX * 1000 + show.layout.tagOriginY, 576 * 1000 + 450);
    }
    const char* tag = " JOV";
    for (int i = 0; i < 4; ++i) {
        const int code = tag[i];
        const int x = show.layout.tagOriginX + 9 * u * i - 4 * u;
        EXPECT_EQ(compareRegion(atlas, x, show.layout.tagOriginY - 4 * u, 8 * u, 8 * u, 16 * (code % 16),
                                16 * (code / 16), 16, 16, black),
                  0)
            << "glyph " << i;
    }
    ASSERT_TRUE(atlas.anyLit(16 * ('J' % 16), 16 * ('J' / 16), 16, 16));

    // Brightness cos(1.5 tau) + 0.625: half at cos = -0.125.
    show.showClock = 10.0f + std::acos(-0.125f) / 1.5f;
    begin2d(black);
    drawTagLayer();
    const int code = 'J';
    EXPECT_EQ(compareRegion(atlas, show.layout.tagOriginX + 9 * u - 4 * u, show.layout.tagOriginY - 4 * u,
                            8 * u, 8 * u, 16 * (code % 16), 16 * (code / 16), 16, 16, black, {128, 128, 128}),
              0);

    // Each dark phase hands over to the next tag, once, and the fifth wraps to the first.
    for (int32_t period = 1; period <= 5; ++period) {
        for (const float phase : {0.5f * pi, 0.75f * pi, pi, 1.25f * pi, 2.0f * pi}) {
            show.showClock = 10.0f + (2.0f * pi * static_cast<float>(period - 1) + phase) / 1.5f;
            drawTagLayer();
        }
        EXPECT_EQ(show.tags.tagIndex, period % 5) << "after period " << period;
    }
}

TEST_P(LayersRender, EmblemRestsInTheCornerAndHopsOnTheBounce) {
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    ASSERT_TRUE(atlas.anyLit(0, 0, 16, 16));
    if (u == 2) {
        EXPECT_EQ(show.layout.emblemX * 1000 + show.layout.emblemY, 4 * 1000 + 446);
    }
    const struct {
        float level, sinceBounce;
        int lift;
    } cases[] = {
        {0.0f, 0.0f, 0},            // at rest
        {1.0f, 0.0f, 4 * u},        // a bounce lifts it by the full 4u at once
        {1.0f, pi / 20.0f, 0},      // back down a quarter hop later
        {0.5f, pi / 10.0f, 2 * u},  // the second arc, half as high
    };
    for (const auto& c : cases) {
        show.showClock = 5.0f;
        show.bounceStartClock = 5.0f - c.sinceBounce;
        show.bounceLevel = c.level;
        begin2d(black);
        drawEmblemLayer();
        // Source times its own colour, added: each texel shows squared.
        EXPECT_EQ(compareRegion(atlas, 2 * u, h - 17 * u - c.lift, 16 * u, 16 * u, 0, 0, 16, 16, black, white,
                                true),
                  0)
            << "lift " << c.lift;
        for (int y = h - 21 * u; y < h - 17 * u - c.lift; ++y)
            expectPixel(10 * u, y, black, "above the emblem");
    }
}

TEST_P(LayersRender, FlashLiftsToWhiteAndFadesOutInAQuarterTurn) {
    const Rgb picture = {64, 64, 64};
    const struct {
        float since;
        Rgb seen;
        uint8_t stillOn;
    } cases[] = {
        {0.0f, white, 1},
        {pi / 6.0f, {64 + 128, 64 + 128, 64 + 128}, 1},
        {pi / 2.0f - 0.01f, picture, 1},
        {pi / 2.0f + 0.01f, picture, 0},
        // A show clock that restarted behind the flash (a new display) ends it unseen.
        {-1.0f, picture, 0},
    };
    for (const auto& c : cases) {
        show.showClock = 20.0f;
        show.flashStartClock = 20.0f - c.since;
        show.flashOn = 1;
        begin2d(picture);
        drawFlashLayer();
        expectPixel(w / 2, h / 2, c.seen, "flash", 2);
        expectPixel(0, h - 1, c.seen, "flash", 2);
        EXPECT_EQ(show.flashOn, c.stillOn) << "after " << c.since;
    }
}

TEST_P(LayersRender, ScreenFilterHalvesEvenRowsAndKeepsOddRows) {
    // The scanline row of atlas A is part of the program, not artwork.
    const Atlas atlas(atlasA);
    ASSERT_TRUE(atlas.ok);
    for (int x = 0; x < 8; ++x) ASSERT_EQ(atlas.texel(x, 255).g, x % 2 == 0 ? 0 : 128) << x;
    begin2d({128, 192, 255});
    drawScreenFilterLayer();
    for (const int y : {0, 1, 2, 3, 254, 255, 256, 257, h / 2, h / 2 + 1, h - 2, h - 1}) {
        const Rgb want = y % 2 == 0 ? Rgb{64, 96, 128} : Rgb{128, 192, 255};
        expectPixel(w / 3, y, want, y % 2 == 0 ? "even row" : "odd row", 1);
    }
}

TEST_P(LayersRender, WireframeLetterboxIsOutlinesOnly) {
    wireframe();
    const Rgb grey = {128, 128, 128};
    begin2d(grey);
    drawLetterboxLayer();
    drawEmblemLayer();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    expectPixel(w / 2, h - 10 * u, grey, "inside of the bottom bar");
    expectPixel(w / 2, 28 * u, grey, "inside of the top bar");
    int edge = 0;
    for (int y = h - 20 * u - 1; y <= h - 20 * u + 1; ++y) edge += !near(window->pixel(w / 2, y), grey, 2);
    EXPECT_GT(edge, 0) << "the bottom bar's top edge";
}

// ---- Star tunnel ----

class TunnelRender : public LayersRender {
   protected:
    // The tunnel as drawFrame draws it, with untextured sprites so that the check does not
    // depend on the glow artwork: every sprite shows as a flat square in its grey or tint.
    void drawTunnel(float tau) {
        show.tunnelOn = 1;
        show.tunnelStartClock = 1.0f;
        show.showClock = 1.0f + tau;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        setPerspective(w, h);
        drawTunnelLayer();
    }
    void flatSprites() {
        show.textured = 0;
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // All sprites far beyond the fog, but sprite i on the line of sight at depth z for tau.
    void isolate(int32_t i, float z, float tau) {
        for (int32_t k = 0; k < spriteCapacity; ++k) show.sprites.spriteZ[k] = -600.0f;
        const float k = i >= firstCloud && i < firstWhiteGlow ? 0.75f : 1.0f;
        show.sprites.spriteX[i] = -8.0f * std::cos(tau / 8.0f) / k;
        show.sprites.spriteY[i] = -8.0f * std::sin(tau / 4.0f) / k;
        show.sprites.spriteZ[i] = z - 4.0f * tau;
        show.sprites.spriteSizeSeed[i] = 1.0f;
    }
    int litPixels() {
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int lit = 0;
        for (size_t p = 0; p < rgb.size(); p += 3) lit += rgb[p] + rgb[p + 1] + rgb[p + 2] > 0;
        return lit;
    }
};

TEST_P(TunnelRender, DarkAtTheStartAndFillingInLater) {
    flatSprites();
    drawTunnel(0.0f);
    EXPECT_EQ(litPixels(), 0);
    // The same field later on: the near end has come within the fog.
    drawTunnel(20.0f);
    EXPECT_GT(litPixels(), w * h / 100);
}

TEST_P(TunnelRender, SpritePassingTheViewerReturnsOneDepthBack) {
    flatSprites();
    isolate(3, 0.25f, 0.0f);
    drawTunnel(0.0f);
    EXPECT_EQ(litPixels(), 0) << "behind the viewer";
    EXPECT_FLOAT_EQ(show.sprites.spriteZ[3], 0.25f - 32.0f);
    // 29.75 units of travel later it is 2 units ahead, in the middle of the view, 0.5 units
    // across (an eighth of the view's height), turned by the roll.
    const float tau = 29.75f / 4.0f;
    const float baseZ = show.sprites.spriteZ[3];
    isolate(3, 0.0f, tau);
    show.sprites.spriteZ[3] = baseZ;
    drawTunnel(tau);
    expectPixel(w / 2, h / 2, white, "the star, back in front");
    expectPixel(w / 2, h / 2 + h / 16 - 3, white, "the star's lower part");
    expectPixel(w / 2, h / 2 + h * 3 / 32 + 3, black, "below the star's corner");
}

TEST_P(TunnelRender, FlaresGlowsAndCloudsFadeBeforeTheViewer) {
    flatSprites();
    const float tintless = 0.3f;  // cloud 2 at travel 0 has no tint
    const struct {
        int32_t sprite;
        float z, grey;
    } cases[] = {
        {0, -1.0f, 1.0f},               // blue star: white until it passes
        {firstGreenStar, -0.6f, 1.0f},  // green star too
        {firstRedFlare, -8.0f, 1.0f},   // flare before its last 4 units
        {firstRedFlare, -2.0f, 0.5f},   // halfway through the fade
        {firstRedFlare, -1.0f, 0.25f},
        {firstWhiteGlow + 1, -3.0f, 0.75f},                  // white glow
        {firstCloud + 2, -8.0f, tintless},                   // cloud, full
        {firstCloud + 2, -2.0f, tintless * 0.5f},            // cloud, fading
        {firstCloud + 2, -20.0f, tintless * 12.0f / 16.0f},  // cloud in the fog
    };
    for (const auto& c : cases) {
        isolate(c.sprite, c.z, 0.0f);
        drawTunnel(0.0f);
        expectPixel(w / 2, h / 2, rgbOf(c.grey, c.grey, c.grey), "sprite", 3);
    }
}

// The field drawn the plain way, one quad per sprite through GL's own matrices, with the
// pictures' full regions: what the batched, cut drawing of the tunnel layer must look like.
void drawFieldOneQuadPerSprite(float tau) {
    static const float quad[8] = {-0.25f, -0.25f, 0.25f, -0.25f, 0.25f, 0.25f, -0.25f, 0.25f};
    static const float blue[8] = {0.125f, 0.875f, 0.0f, 0.875f, 0.0f, 1.0f, 0.125f, 1.0f};
    static const float green[8] = {0.25f, 0.875f, 0.125f, 0.875f, 0.125f, 1.0f, 0.25f, 1.0f};
    static const float flare[8] = {0.25f, 0.5f, 0.0f, 0.5f, 0.0f, 0.75f, 0.25f, 0.75f};
    static const float glow[8] = {0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.75f, 0.5f, 0.75f};
    static const float cloud1[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f};
    static const float cloud2[8] = {1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};
    const float travel = 4.0f * tau, roll = 4.0f * tau;
    const float driftX = 8.0f * std::cos(tau / 8.0f), driftY = 8.0f * std::sin(tau / 4.0f);
    glBindTexture(GL_TEXTURE_2D, atlasB);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    for (int32_t i = 0; i < spriteCapacity; ++i) {
        const bool cloud = i >= firstCloud && i < firstWhiteGlow;
        const float z = travel + show.sprites.spriteZ[i];
        const float k = cloud ? 0.75f : 1.0f;
        glLoadIdentity();
        glRotatef(roll, 0.0f, 0.0f, 1.0f);
        glTranslatef(show.sprites.spriteX[i] * k + driftX, show.sprites.spriteY[i] * k + driftY, z);
        glColor3f(1.0f, 1.0f, 1.0f);
        const float* coords = i < firstGreenStar ? blue : i < firstRedFlare ? green : flare;
        if (i >= firstRedFlare && i < firstCloud) glScalef(8.0f, 8.0f, 1.0f);
        if (cloud) {
            const int32_t j = i - firstCloud;
            glRotatef(11.25f * static_cast<float>(j), 0.0f, 0.0f, 1.0f);
            glScalef(80.0f, 80.0f, 1.0f);
            coords = j % 2 == 0 ? cloud1 : cloud2;
            float rgb[3];
            cloudColour(j, z, travel, rgb);
            glColor3fv(rgb);
        } else if (i >= firstWhiteGlow) {
            const float size = 0.5f * show.sprites.spriteSizeSeed[i];
            glScalef(size, size, 1.0f);
            coords = glow;
        }
        if (i >= firstRedFlare && !cloud) {
            const float b = spriteFade(z);
            glColor3f(b, b, b);
        }
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glDrawArrays(GL_QUADS, 0, 4);
    }
}

std::vector<uint8_t> readWindow(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST_P(TunnelRender, BatchedCutSpritesLookLikeOneQuadPerSprite) {
    // A field well into its flight, at moments with clouds near and far; every sprite has
    // wrapped into the 32 units before the viewer. 1280 x 960 is tall enough for the clouds'
    // half-size picture, 1440 x 1080 for the quarter-size one.
    for (const float tau : {40.0f, 43.3f, 47.9f}) {
        for (int32_t i = 0; i < spriteCapacity; ++i)
            while (4.0f * tau + show.sprites.spriteZ[i] > 0.0f) show.sprites.spriteZ[i] -= 32.0f;
        const SpriteField field = show.sprites;
        drawTunnel(tau);
        const std::vector<uint8_t> batched = readWindow(w, h);
        show.sprites = field;
        glClear(GL_COLOR_BUFFER_BIT);
        drawFieldOneQuadPerSprite(tau);
        const std::vector<uint8_t> plain = readWindow(w, h);

        int lit = 0, differ = 0, far = 0, largest = 0;
        double total = 0.0;
        for (size_t p = 0; p < plain.size(); p += 3) {
            lit += plain[p] + plain[p + 1] + plain[p + 2] > 30;
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(plain[p + c] - batched[p + c]);
                most = std::max(most, d);
                total += d;
            }
            largest = std::max(largest, most);
            differ += most > 0;
            far += most > 2;
        }
        const double mean = total / static_cast<double>(plain.size());
        EXPECT_GT(lit, w * h / 10) << "tau " << tau << ": the field must fill the view for the comparison";
        if (h < 820) {
            // Placing the corners on the processor rounds a few edge pixels the other way.
            EXPECT_EQ(far, 0) << "tau " << tau;
            EXPECT_LT(differ, w * h / 1000) << "tau " << tau;
        } else {
            // Tall windows draw the clouds smaller and stretch them: the soft clouds come out
            // smoothed by a level or two here and there, never more than a few (under 3 % of
            // full range at a quarter of the size).
            EXPECT_LE(largest, cloudPictureDivisor(h) == 4 ? 7 : 6) << "tau " << tau;
            EXPECT_LT(mean, 0.5) << "tau " << tau;
        }
        show.sprites = field;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayersRender, ::testing::Values(640, 1280));
INSTANTIATE_TEST_SUITE_P(Sizes, TunnelRender, ::testing::Values(640, 1280, 1440));

}  // namespace
