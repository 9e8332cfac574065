// Text pages without GL: the texts, the layout of glyph records, the reveal orders and the
// growth and paths of the glyphs.
#include "show/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "show/layout.h"
#include "show/show_state.h"

namespace {

constexpr float pi = 3.14159265358979f;

void resetText(int32_t width, int32_t height) {
    resetShow();
    show.windowWidth = width;
    show.windowHeight = height;
    computeScreenLayout(width, height);
}

void startPage(int32_t index, float clock) {
    show.showClock = clock;
    show.pageIndex = index;
    show.pageText = pageTable[index];
    show.songOrder = 2 * index;
    layoutPage(1);
    show.typingIn = 1;
}

// Codes with a glyph in the big font, and the space.
bool inBigFont(unsigned char c) {
    return c == ' ' || c == 33 || c == 34 || (c >= 40 && c <= 58) || (c >= 60 && c <= 63) ||
           (c >= 65 && c <= 90);
}

TEST(PageTexts, FiveLinesOfSeventeenInTheBigFont) {
    EXPECT_STREQ(pageTable[0], "\r");
    for (int32_t page = 1; page <= 6; ++page) {
        const std::string text = pageTable[page];
        SCOPED_TRACE(testing::Message() << "page " << page);
        ASSERT_EQ(text.size(), 90u);
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (i % 18 == 0)
                EXPECT_EQ(c, '\r') << i;
            else
                EXPECT_TRUE(inBigFont(c)) << "position " << i << " holds code " << int(c);
        }
    }
    // Spot checks of the wording where a slip would not change the shape.
    EXPECT_EQ(std::string(pageTable[1] + 19, 17), "** KOVAX  4127 **");
    EXPECT_EQ(std::string(pageTable[5] + 73, 17), "GRAPHIX:  W2+LUNO");
}

TEST(LayoutPage, GlyphCentresOfAPageAt640x480) {
    resetText(640, 480);
    startPage(1, 5.0f);
    EXPECT_EQ(show.text.textLength, 90);
    EXPECT_EQ(show.text.typedCount, 0);
    EXPECT_FLOAT_EQ(show.text.layoutClock, 5.0f);

    // Cells of 36 pixels from textOriginX = -4, lines 48 apart from textOriginY = 182.
    const struct {
        int32_t position;
        float x, y;
    } cases[] = {{1, 32, 182}, {9, 320, 182}, {17, 608, 182}, {19, 32, 230}, {45, 320, 278}, {89, 608, 374}};
    for (const auto& c : cases) {
        const GlyphRecord& record = show.text.glyphRecords[c.position];
        EXPECT_FLOAT_EQ(record.x, c.x) << c.position;
        EXPECT_FLOAT_EQ(record.y, c.y) << c.position;
    }
    // Every record knows its code and is unrevealed; angle and radius point at its centre
    // from the content centre (320, 276).
    for (int32_t i = 0; i < 90; ++i) {
        const GlyphRecord& record = show.text.glyphRecords[i];
        if (i % 18 == 0) {
            EXPECT_EQ(record.code, 0) << "carriage returns get no record: " << i;
            continue;
        }
        EXPECT_EQ(record.code, static_cast<unsigned char>(pageTable[1][i]));
        EXPECT_FLOAT_EQ(record.startClock, -1.0f);
        EXPECT_FLOAT_EQ(record.progress, 0.0f);
        EXPECT_NEAR(320.0f + record.radius * std::cos(record.angle), record.x, 4e-3f) << i;
        EXPECT_NEAR(276.0f + record.radius * std::sin(record.angle), record.y, 4e-3f) << i;
    }
}

TEST(LayoutPage, GlyphCentresAtUnitThree) {
    resetText(1280, 1024);
    startPage(4, 0.0f);
    // textOriginX 154, cells of 54; textOriginY 425, lines 72 apart.
    EXPECT_FLOAT_EQ(show.text.glyphRecords[1].x, 208.0f);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[1].y, 425.0f);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[9].x, 640.0f);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[89].x, 1072.0f);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[89].y, 713.0f);
}

TEST(LayoutPage, MeasuringLeavesTheRecordsAlone) {
    resetText(640, 480);
    startPage(1, 1.0f);
    const TextState before = show.text;
    show.pageText = pageTable[3];
    show.showClock = 7.0f;
    layoutPage(0);
    EXPECT_EQ(show.text.textLength, 90);
    EXPECT_FLOAT_EQ(show.text.layoutClock, 7.0f);
    EXPECT_EQ(show.text.typedCount, 0);
    EXPECT_EQ(std::memcmp(show.text.glyphRecords, before.glyphRecords, sizeof show.text.glyphRecords), 0);
}

// The boot text has 367 positions: they are all counted, but only the first 100 get records.
TEST(LayoutPage, LongTextFillsOnlyTheRecordCapacity) {
    resetText(640, 480);
    std::string longText;
    for (int line = 0; line < 13; ++line) longText += "\r" + std::string(line == 0 ? 28 : 27, 'A' + line);
    longText += "\r@";
    ASSERT_EQ(longText.size(), 367u);
    show.pageText = longText.c_str();
    layoutPage(1);
    EXPECT_EQ(show.text.textLength, 367);
    EXPECT_EQ(show.text.glyphRecords[99].code, 'D');
    EXPECT_FLOAT_EQ(show.text.glyphRecords[99].x, -4.0f + 36.0f * 14.0f);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[99].y, 182.0f + 3 * 48.0f);
    // Before the song's first order every position counts as typed.
    EXPECT_EQ(currentTypedCount(), 367);

    // Drawn without a context the GL calls do nothing, but every step still runs: positions
    // past the records must be skipped, not read (the sanitizer build watches the bounds).
    show.showClock = 3.0f;
    drawTextLayer();
    EXPECT_EQ(show.text.typedCount, 367);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[99].startClock, 3.0f);
}

struct RevealCase {
    int32_t style;
    std::vector<std::pair<int32_t, int32_t>> steps;  // step j -> position k
};

TEST(RevealOrder, StepsToPositionsOnANinetyPositionPage) {
    const RevealCase cases[] = {
        {0, {{0, 0}, {1, 1}, {17, 17}, {18, 18}, {89, 89}}},
        // Odd lines run right to left, from the next line's return down to their first glyph.
        {1, {{0, 0}, {17, 17}, {18, 36}, {19, 35}, {35, 19}, {36, 36}, {54, 72}, {71, 55}, {89, 89}}},
        {2, {{0, 0}, {1, 89}, {2, 1}, {3, 88}, {88, 44}, {89, 45}}},
        // From the middle glyph of line 3 outwards; the last step lies past the text.
        {3, {{0, 45}, {1, 46}, {2, 44}, {3, 47}, {87, 89}, {88, 1}, {89, 90}}},
    };
    for (const auto& c : cases)
        for (const auto& [step, position] : c.steps)
            EXPECT_EQ(revealPosition(c.style, step, 90), position) << "style " << c.style << " step " << step;
}

TEST(RevealOrder, EveryGlyphOfAPageIsRevealedExactlyOnceInEveryStyle) {
    for (int32_t style = 0; style < 4; ++style) {
        std::multiset<int32_t> glyphs;
        for (int32_t j = 0; j < 90; ++j) {
            const int32_t k = revealPosition(style, j, 90);
            if (k >= 0 && k < 90 && k % 18 != 0) glyphs.insert(k);
        }
        EXPECT_EQ(glyphs.size(), 85u) << "style " << style;
        EXPECT_EQ(std::set<int32_t>(glyphs.begin(), glyphs.end()).size(), 85u) << "style " << style;
    }
}

TEST(TypedCount, EightPositionsPerShowClockUnitUpToTheWholeText) {
    resetText(640, 480);
    startPage(2, 10.0f);
    const struct {
        float clock;
        uint8_t typingIn;
        int32_t songOrder;
        int32_t typed;
    } cases[] = {
        {10.0f, 1, 4, 0},  {10.1f, 1, 4, 0},  {10.13f, 1, 4, 1},  {11.0f, 1, 4, 8},
        {30.0f, 1, 4, 90}, {10.0f, 0, 5, 90}, {10.0f, 1, -1, 90},
    };
    for (const auto& c : cases) {
        show.showClock = c.clock;
        show.typingIn = c.typingIn;
        show.songOrder = c.songOrder;
        EXPECT_EQ(currentTypedCount(), c.typed) << c.clock << " " << int(c.typingIn) << " " << c.songOrder;
    }
}

TEST(GlyphGrowth, InvisibleInItsFirstFrameAndFullSizePiLater) {
    resetText(640, 480);
    startPage(1, 2.0f);
    float x, y;
    show.showClock = 2.5f;
    animateGlyph(1, 19, &x, &y);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[19].startClock, 2.5f);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[19].progress, 0.0f);

    const struct {
        float later, progress;
    } cases[] = {{pi / 3.0f, 0.5f}, {pi * 0.999f, 1.0f}, {pi * 1.01f, 1.0f}, {100.0f, 1.0f}};
    for (const auto& c : cases) {
        show.showClock = 2.5f + c.later;
        animateGlyph(1, 19, &x, &y);
        EXPECT_NEAR(show.text.glyphRecords[19].progress, c.progress, 1e-4f) << c.later;
        EXPECT_FLOAT_EQ(show.text.glyphRecords[19].startClock, 2.5f);
    }
}

// At full size every style's path ends on the glyph's own place.
TEST(GlyphPaths, EveryStyleEndsOnTheGlyphsPlace) {
    for (int32_t style = 0; style < 4; ++style) {
        resetText(640, 480);
        startPage(1, 1.0f);
        float x, y;
        for (int32_t k : {1, 9, 45, 89}) animateGlyph(style, k, &x, &y);
        show.showClock = 1.0f + 4.0f;
        for (int32_t k : {1, 9, 45, 89}) {
            animateGlyph(style, k, &x, &y);
            EXPECT_NEAR(x, show.text.glyphRecords[k].x, 1e-3f) << "style " << style << " position " << k;
            EXPECT_NEAR(y, show.text.glyphRecords[k].y, 1e-3f) << "style " << style << " position " << k;
        }
    }
}

// Where a glyph starts its flight, at p = 0, in each style (u = 2, centre (320, 276)).
TEST(GlyphPaths, StartPoints) {
    resetText(640, 480);
    startPage(1, 1.0f);
    const GlyphRecord& r = show.text.glyphRecords[1];
    const float b = pi / 2.0f;
    const struct {
        int32_t style;
        float x, y;
    } cases[] = {
        {0, 320.0f + r.radius * std::cos(r.angle - b), 276.0f + r.radius * std::sin(r.angle + b)},
        {1, 320.0f, 276.0f},
        {2, 320.0f, 276.0f + 48.0f},
        // Style 3 leaves from the orbit of radius 64 at angle 2 tau + 0.5 k, tau = 0.5 here.
        {3, 320.0f + 64.0f * std::cos(1.0f + 0.5f), 276.0f + 64.0f * std::sin(1.0f + 0.5f)},
    };
    for (const auto& c : cases) {
        show.text.glyphRecords[1].startClock = -1.0f;
        show.showClock = 1.5f;
        float x, y;
        animateGlyph(c.style, 1, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-3f) << "style " << c.style;
        EXPECT_NEAR(y, c.y, 1e-3f) << "style " << c.style;
    }
}

TEST(TypingOut, GlyphsSpiralIntoTheCentreAndVanish) {
    resetText(640, 480);
    startPage(1, 1.0f);
    show.typingIn = 0;
    float x, y;
    animateGlyph(0, 1, &x, &y);
    EXPECT_FLOAT_EQ(show.text.glyphRecords[1].progress, 1.0f);
    EXPECT_NEAR(x, 32.0f, 1e-3f);
    EXPECT_NEAR(y, 182.0f, 1e-3f);

    // Half way in angle (a = pi/4): three eighths of a turn further round, at 1 - sin(pi/4).
    const GlyphRecord& r = show.text.glyphRecords[1];
    show.showClock = 1.0f + pi / 2.0f;
    animateGlyph(0, 1, &x, &y);
    const float p = 1.0f - std::sin(pi / 4.0f);
    EXPECT_NEAR(r.progress, p, 1e-4f);
    EXPECT_NEAR(x, 320.0f + r.radius * p * std::cos(r.angle + 3.0f * pi / 4.0f), 1e-2f);
    EXPECT_NEAR(y, 276.0f + r.radius * p * std::sin(r.angle + 3.0f * pi / 4.0f), 1e-2f);

    show.showClock = 1.0f + pi * 1.01f;
    animateGlyph(0, 1, &x, &y);
    EXPECT_FLOAT_EQ(r.progress, 0.0f);
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_FLOAT_EQ(y, 276.0f);
}

}  // namespace
