// The debug read-out's text, character for character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/frame/fake_sources.h"

namespace {

// The frame glyph, character 127, which borders every line of the read-out.
const std::string F = "\x7f";

// Wraps a padded field in two frame glyphs: " width=640     " is 15 characters and becomes 17, as
// wide as the header and the closing row of 17 frame glyphs.
std::string framed(const std::string& inner) {
    return F + inner + F;
}

// The returned length must equal the length up to the first NUL, so the text holds no embedded NUL
// and the count stops at the terminator.
std::string formatted() {
    char buffer[debugTextCapacity];
    const int32_t length = formatDebugText(buffer);
    EXPECT_EQ(static_cast<size_t>(length), std::string(buffer).size());
    return std::string(buffer, length);
}

// Carriage returns go only between lines, so the last line has none after it.
std::string joined(const std::string* lines, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "\r" : "") + lines[i];
    return text;
}

TEST(DebugText, BootPhaseShowsMinusOneForThePositionAndTheLoop) {
    startFakeShow();
    show.fps = 59.94f;
    // fpsMin is left at its starting value 32768; " fps min=32768.0 " is wider than the usual
    // field and pushes the closing frame one column right.
    show.fpsAverage = 60.0f;
    show.fpsMax = 120.3f;
    const std::string lines[] = {
        F + F + F + F + F + " DEBUG " + F + F + F + F + F,
        framed(" width=640     "),
        framed(" height=480    "),
        framed(" 2d ratio=2    "),
        framed(" fps=59.9      "),
        framed(" average=60.0  "),
        framed(" fps min=32768.0 "),
        framed(" fps max=120.3 "),
        framed(" music=-1--1   "),
        framed(" timer=0.000   "),
        framed(" ord=0.000     "),
        framed(" loop=-1       "),
        std::string(17, '\x7f'),
    };
    EXPECT_EQ(formatted(), joined(lines, 13));
}

TEST(DebugText, MusicPhaseAndAValueWiderThanItsField) {
    startFakeShow();
    show.windowWidth = 12345;  // wider than its field: pushes the closing frame to the right
    show.windowHeight = 1080;
    show.scaleUnit = 4;
    show.fps = 0.0f;
    // 7.25 shows as 7.2 and 999.96 rounds up to 1000.0; 12345 ms shows as timer=12.345 and 7680 ms
    // as ord=7.680; order 5 and row 7 show as 05-07.
    show.fpsAverage = 7.25f;
    show.fpsMin = 0.0f;
    show.fpsMax = 999.96f;
    show.songOrder = 5;
    show.songRow = 7;
    show.songTimeMs = 12345;
    show.lastPatternMs = 7680.0f;
    show.loopCount = 0;
    const std::string lines[] = {
        F + F + F + F + F + " DEBUG " + F + F + F + F + F,
        framed(" width=12345    "),
        framed(" height=1080   "),
        framed(" 2d ratio=4    "),
        framed(" fps=0.0       "),
        framed(" average=7.2   "),
        framed(" fps min=0.0   "),
        framed(" fps max=1000.0 "),
        framed(" music=05-07   "),
        framed(" timer=12.345  "),
        framed(" ord=7.680     "),
        framed(" loop=0        "),
        std::string(17, '\x7f'),
    };
    EXPECT_EQ(formatted(), joined(lines, 13));
}

// The widest values a float or an int can hold still fit the fixed buffer.
TEST(DebugText, FitsItsBufferForExtremeValues) {
    startFakeShow();
    // Written this way because 2147483648 does not fit an int literal.
    show.windowWidth = -2147483647 - 1;
    show.fps = 3.0e38f;
    show.fpsAverage = -3.0e38f;
    show.fpsMin = 3.0e38f;
    show.fpsMax = 3.0e38f;
    show.lastPatternMs = 3.0e38f;
    show.songTimeMs = 2147483647;
    // Sixteen bytes past the capacity are filled with '#' so that any write beyond
    // debugTextCapacity shows up.
    char buffer[debugTextCapacity + 16];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t length = formatDebugText(buffer);
    ASSERT_GT(length, 0);
    ASSERT_LT(length, debugTextCapacity);
    EXPECT_EQ(buffer[length], '\0');
    for (size_t i = debugTextCapacity; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
    EXPECT_NE(std::string(buffer).find("300000000"), std::string::npos);
}

}  // namespace
