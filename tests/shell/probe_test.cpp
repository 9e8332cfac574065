// The show's getters that the platform publishes to a page's watchers.
#include "shell/probe.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/app.h"
#include "show/layout.h"
#include "show/show_state.h"

namespace {

TEST(Probe, LayerBitsFollowTheDrawingOrder) {
    struct Case {
        // Each case names one uint8_t flag of ShowState through a pointer to member, set below
        // with show.*c.layer.
        uint8_t ShowState::*layer;
        int32_t bit;
    };
    const Case cases[] = {
        {&ShowState::tunnelOn, 0}, {&ShowState::shadeStripOn, 1},    {&ShowState::letterboxOn, 2},
        {&ShowState::textOn, 3},   {&ShowState::tagOn, 4},           {&ShowState::noiseBarOn, 5},
        {&ShowState::bootOn, 6},   {&ShowState::flashOn, 7},         {&ShowState::emblemOn, 8},
        {&ShowState::debugOn, 9},  {&ShowState::screenFilterOn, 10},
    };
    // resetShow gives the starting state, in which the boot screen and the scanline filter are on,
    // so the probe reports bits 6 and 10 together.
    resetShow();
    // The show starts on the boot screen under the scanline filter.
    EXPECT_EQ(probeShowLayers(), (1 << 6) | (1 << 10));
    for (const Case& c : cases) {
        resetShow();
        // Clear the two layers that the reset turns on, so only the case's own layer is left and
        // the probe must return exactly its bit; emblemOn alone, for example, gives 1 << 8 = 256.
        show.bootOn = 0;
        show.screenFilterOn = 0;
        show.*c.layer = 1;
        EXPECT_EQ(probeShowLayers(), 1 << c.bit) << "bit " << c.bit;
    }
}

TEST(Probe, LogoRectangleIsWhereTheLetterboxDrawsTheLogo) {
    struct Case {
        int32_t width, height;
    };
    for (const Case c : {Case{640, 480}, Case{1920, 1080}, Case{1080, 1920}}) {
        resetShow();
        computeScreenLayout(c.width, c.height);
        const ScreenLayout& l = show.layout;
        // logoQuad holds four corners as x,y pairs; starting from the first corner, the loop over
        // even indexes widens a bounding box, which the probe must offset by logoX and logoY.
        int32_t left = l.logoQuad[0], right = left, top = l.logoQuad[1], bottom = top;
        for (int32_t i = 0; i < 8; i += 2) {
            left = std::min(left, l.logoQuad[i]);
            right = std::max(right, l.logoQuad[i]);
            top = std::min(top, l.logoQuad[i + 1]);
            bottom = std::max(bottom, l.logoQuad[i + 1]);
        }
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(probeLogoRect(0), l.logoX + left);
        EXPECT_EQ(probeLogoRect(1), l.logoY + top);
        EXPECT_EQ(probeLogoRect(2), right - left);
        EXPECT_EQ(probeLogoRect(3), bottom - top);
        // The logo lies inside the window, across its middle.
        EXPECT_GE(probeLogoRect(0), 0);
        EXPECT_LE(probeLogoRect(0) + probeLogoRect(2), c.width);
        // Centred: left * 2 + width matches the window width within a pixel of rounding; at 640
        // wide, a logo 200 wide starts at 220.
        EXPECT_NEAR(probeLogoRect(0) * 2 + probeLogoRect(2), c.width, 1);
        EXPECT_GT(probeLogoRect(3), 0);
    }
}

TEST(Probe, PositionTimeAndExitCodeAreTheRecords) {
    resetShow();
    resetApp();
    // After the resets no song position is known, so both order and row read -1.
    EXPECT_EQ(probeShowOrder(), -1) << "nothing heard yet";
    EXPECT_EQ(probeShowRow(), -1);
    show.songOrder = 4;
    show.songRow = 37;
    show.timerSeconds = 12.5f;
    app.loop.exitCode = exitAfterEscape;
    EXPECT_EQ(probeShowOrder(), 4);
    EXPECT_EQ(probeShowRow(), 37);
    EXPECT_DOUBLE_EQ(probeShowSeconds(), 12.5);
    EXPECT_EQ(probeExitCode(), 27);
    // Reset again so the exit code set here does not carry into later tests.
    resetApp();
}

}  // namespace
