// The cue sheet driven by a fake clock and a fake song: boot phase, music start, and which
// layers, pages, flashes and bounces come on which rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "player/player.h"
#include "tests/frame/fake_sources.h"

namespace {

constexpr float rowSeconds = 0.12f;  // 6 ticks at 125 BPM

// What one frame fired.
struct Cue {
    bool flash = false;
    bool bounce = false;
    int32_t pageStarted = -1;  // page index typed in from this frame, or -1
    bool typedOut = false;
};

class CueSheetTest : public testing::Test {
   protected:
    void SetUp() override { startFakeShow(); }

    // One frame with the song heard at (order, row), a row's time after the last frame.
    Cue frameAt(int32_t order, int32_t row) {
        fakeWorld.order = order;
        fakeWorld.row = row;
        fakeWorld.seconds += rowSeconds;
        // The flash layer and the bounce end their own runs; here they are cleared so each
        // frame shows only what it started.
        show.flashOn = 0;
        show.bounceActive = 0;
        const float layoutClockBefore = show.text.layoutClock;
        advanceShow();
        Cue cue;
        cue.flash = show.flashOn;
        cue.bounce = show.bounceActive;
        const bool laidOut = show.text.layoutClock != layoutClockBefore;
        if (laidOut && show.typingIn) cue.pageStarted = show.pageIndex;
        if (laidOut && !show.typingIn) cue.typedOut = true;
        return cue;
    }

    // The boot phase up to the frame that starts the music, heard at order 0, row 0.
    Cue startMusic() {
        fakeWorld.seconds = 3.5f - rowSeconds;
        return frameAt(0, 0);
    }

    // Rows 1 to 63 of `order`, one frame each, then row 0 of the next order.
    Cue nextOrder(int32_t order) {
        for (int32_t row = 1; row < 64; ++row) frameAt(order, row);
        return frameAt(order + 1, 0);
    }
};

TEST_F(CueSheetTest, BootPhaseSwitchesNoiseThenStartsTheMusicOnce) {
    const struct {
        float seconds;
        uint8_t noise, boot, started;
        int32_t plays;
    } steps[] = {
        {0.5f, 0, 1, 0, 0},  {1.0f, 0, 1, 0, 0}, {1.01f, 1, 1, 0, 0}, {3.0f, 1, 1, 0, 0},
        {3.01f, 0, 0, 1, 1}, {3.5f, 0, 0, 1, 1}, {9.0f, 0, 0, 1, 1},
    };
    for (const auto& step : steps) {
        fakeWorld.seconds = step.seconds;
        advanceShow();
        EXPECT_EQ(show.noiseBarOn, step.noise) << step.seconds;
        EXPECT_EQ(show.bootOn, step.boot) << step.seconds;
        EXPECT_EQ(show.musicStarted, step.started) << step.seconds;
        EXPECT_EQ(fakeWorld.plays, step.plays) << step.seconds;
    }
}

TEST_F(CueSheetTest, FrameThatStartsTheMusicLeavesNoiseOffAndFiresTheFirstCue) {
    fakeWorld.seconds = 0.5f;
    advanceShow();
    // F4 over the boot screen: the first order-0 cue takes these away again.
    show.shadeStripOn = show.letterboxOn = show.textOn = show.tagOn = 1;
    const Cue cue = startMusic();

    EXPECT_EQ(show.noiseBarOn, 0);
    EXPECT_EQ(show.bootOn, 0);
    EXPECT_FLOAT_EQ(show.patternStartSeconds, 3.5f);
    EXPECT_TRUE(cue.flash);
    EXPECT_EQ(cue.pageStarted, 0);
    EXPECT_EQ(show.loopCount, 0);
    EXPECT_EQ(show.songOrder, 0);
    EXPECT_EQ(show.songRow, 0);
    EXPECT_EQ(show.tunnelOn, 1);
    EXPECT_EQ(show.emblemOn, 1);
    EXPECT_EQ(show.shadeStripOn + show.letterboxOn + show.textOn + show.tagOn, 0);
    EXPECT_FLOAT_EQ(show.tunnelStartClock, show.showClock);
    EXPECT_FLOAT_EQ(show.clearColour[0], 0.0f);
    EXPECT_FLOAT_EQ(show.clearColour[1], 0.0f);
    EXPECT_FLOAT_EQ(show.clearColour[2], 0.09375f);
    EXPECT_EQ(show.pageText, pageTable[0]);
}

// With a real device the music is heard some frames after it starts: the getters report
// row -1 (nothing heard) until then. The boot screen, noise bars included, stays over those
// frames and the first row heard brings the flash, the tunnel and the emblem in that very
// frame: every frame shows the boot screen or the flash, none is blank, and the flash starts
// with the beat, not with the hand-over to the device. A first row heard late (a frame
// slower than row 0) is still the start.
TEST_F(CueSheetTest, BootScreenHoldsUntilTheMusicIsHeardAndTheFlashFollowsAtOnce) {
    const struct {
        const char* name;
        int32_t silentFrames;  // frames after the start with nothing heard
        float frameSeconds;
        int32_t firstRow;  // the first row heard
    } cases[] = {
        {"heard in the starting frame", 0, 0.02f, 0},          {"one frame later", 1, 0.02f, 0},
        {"a tenth of a second at 60 fps", 6, 1.0f / 60.0f, 0}, {"slow frames", 3, 0.05f, 0},
        {"row 0 missed by a slow frame", 2, 0.15f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFakeShow();
        fakeWorld.seconds = 2.0f;
        advanceShow();
        ASSERT_EQ(show.noiseBarOn, 1);
        fakeWorld.order = fakeWorld.row = -1;
        fakeWorld.seconds = 3.0f + c.frameSeconds / 2;
        int32_t frame = 0;
        for (; frame <= c.silentFrames; ++frame, fakeWorld.seconds += c.frameSeconds) {
            if (frame == c.silentFrames) {
                fakeWorld.order = 0;
                fakeWorld.row = c.firstRow;
            }
            show.flashOn = 0;
            advanceShow();
            EXPECT_EQ(fakeWorld.plays, 1) << "frame " << frame;
            EXPECT_TRUE(show.bootOn || show.flashOn) << "a blank frame: " << frame;
            if (frame < c.silentFrames) {
                EXPECT_EQ(show.bootOn + show.noiseBarOn, 2) << "frame " << frame;
                EXPECT_EQ(show.flashOn + show.tunnelOn + show.emblemOn, 0) << "frame " << frame;
                EXPECT_EQ(show.songRow, -1);
                EXPECT_EQ(show.loopCount, -1);
                EXPECT_FLOAT_EQ(show.clearColour[0], 0.25f);
            }
        }
        // The frame the music was heard in.
        EXPECT_EQ(show.bootOn + show.noiseBarOn, 0);
        EXPECT_EQ(show.flashOn, 1);
        EXPECT_FLOAT_EQ(show.flashStartClock, show.showClock);
        EXPECT_FLOAT_EQ(show.tunnelStartClock, show.showClock);
        EXPECT_EQ(show.tunnelOn + show.emblemOn, 2);
        EXPECT_EQ(show.loopCount, 0);
        EXPECT_EQ(show.songOrder, 0);
        EXPECT_EQ(show.songRow, c.firstRow);
        EXPECT_FLOAT_EQ(show.clearColour[2], 0.09375f);
        EXPECT_EQ(show.pageText, pageTable[0]);
        // The song goes on from there, and the music is not started again.
        for (int32_t row = c.firstRow + 1; row < 64; ++row) frameAt(0, row);
        const Cue next = frameAt(1, 0);
        EXPECT_FALSE(next.flash);
        EXPECT_EQ(show.songOrder, 1);
        EXPECT_EQ(fakeWorld.plays, 1);
        EXPECT_EQ(show.loopCount, 0);
    }
}

// The embedded tune: 16 orders of 64 rows, restarting at order 2 after order 15.
TEST_F(CueSheetTest, WholeSongWithRestartAtOrderTwo) {
    struct Event {
        int32_t order, row;
        bool flash;
        int32_t page;
        bool typedOut;
        bool operator==(const Event&) const = default;
    };
    std::vector<int32_t> orders;
    for (int32_t order = 0; order < 16; ++order) orders.push_back(order);
    orders.push_back(2);
    orders.push_back(3);

    std::vector<Event> events;
    std::vector<std::pair<int32_t, int32_t>> bounces;
    fakeWorld.seconds = 3.5f - rowSeconds;
    for (size_t i = 0; i < orders.size(); ++i) {
        for (int32_t row = 0; row < 64; ++row) {
            const Cue cue = frameAt(orders[i], row);
            if (cue.bounce) bounces.push_back({orders[i], row});
            if (cue.flash || cue.pageStarted >= 0 || cue.typedOut)
                events.push_back({orders[i], row, cue.flash, cue.pageStarted, cue.typedOut});
            if (orders[i] == 2 && row == 0) {
                EXPECT_EQ(show.tunnelOn + show.emblemOn + show.shadeStripOn + show.letterboxOn + show.textOn +
                              show.tagOn,
                          6);
            }
        }
    }

    const std::vector<Event> expected = {
        {0, 0, true, 0, false},    {1, 48, false, -1, true},  {2, 0, true, 1, false},
        {3, 48, false, -1, true},  {4, 0, false, 2, false},   {5, 48, false, -1, true},
        {6, 0, false, 3, false},   {7, 48, false, -1, true},  {8, 0, false, 4, false},
        {9, 48, false, -1, true},  {10, 0, false, 5, false},  {11, 48, false, -1, true},
        {12, 0, false, 6, false},  {13, 48, false, -1, true}, {14, 0, false, 0, false},
        {15, 48, false, -1, true}, {2, 0, true, 1, false},    {3, 48, false, -1, true},
    };
    EXPECT_EQ(events, expected);

    // The bounce: rows 4, 12, ..., 60 of every order from order 1 on, never in order 0.
    std::vector<std::pair<int32_t, int32_t>> expectedBounces;
    for (int32_t order : orders)
        if (order > 0)
            for (int32_t row = 4; row < 64; row += 8) expectedBounces.push_back({order, row});
    EXPECT_EQ(bounces, expectedBounces);

    EXPECT_EQ(show.loopCount, 0);
    EXPECT_EQ(fakeWorld.plays, 1);
    EXPECT_EQ(show.songOrder, 3);
}

// Pages 1 to 6 show the reveal styles 1, 2, 3, 0, 1, 2 in turn; entry 0 is the empty page.
TEST_F(CueSheetTest, PagesComeFromTheTableByHalfTheOrder) {
    startMusic();
    const struct { int32_t order, page; } cases[] = {{2, 1}, {4, 2}, {12, 6}, {14, 0}, {16, 1}, {28, 0}};
    for (const auto& c : cases) {
        const Cue cue = nextOrder(c.order - 1);
        EXPECT_EQ(cue.pageStarted, c.page) << "order " << c.order;
        EXPECT_EQ(show.pageText, pageTable[c.page]);
        EXPECT_EQ(show.text.textLength, c.page == 0 ? 1 : 90);
    }
}

// One frame of a case below: the song heard at (order, row); F4 pressed after it when `f4`.
struct Heard {
    int32_t order, row;
    bool f4 = false;
};

// F4 as the hot keys do it: each of the letterbox group inverted on its own.
void pressF4() {
    show.shadeStripOn = !show.shadeStripOn;
    show.letterboxOn = !show.letterboxOn;
    show.tagOn = !show.tagOn;
    show.textOn = !show.textOn;
}

// A display that does not see every row: what the cues set follows the song position, in the
// first frame after a set-up's row, whichever rows and orders lie between two frames; the
// flash and the bounce come only in a frame that sees their row. At every row the cues come
// once each, as before.
TEST_F(CueSheetTest, SetUpFollowsThePositionWhateverRowsAFrameDidNotSee) {
    // clang-format off
    const struct {
        const char* name;
        std::vector<Heard> frames;  // the first starts the music
        uint8_t letterboxGroup;     // shade strips, letterbox, tags and text, all alike
        int32_t page;
        uint8_t typingIn;
        int32_t flashes, bounces, layouts;  // over all the frames
    } cases[] = {
        {"every row of order 1, then order 2", {}, 1, 1, 1, 2, 8, 3},
        {"row 48 missed inside an order", {{0, 0}, {1, 0}, {1, 40}, {1, 50}}, 0, 0, 0, 1, 0, 2},
        {"a row 4 seen, a row 12 missed", {{0, 0}, {1, 3}, {1, 4}, {1, 13}}, 0, 0, 1, 1, 1, 1},
        {"row 0 of order 2 missed", {{0, 0}, {1, 60}, {2, 3}}, 1, 1, 1, 1, 1, 3},
        {"row 0 of order 2 seen by a slow frame", {{0, 0}, {1, 60}, {2, 0}}, 1, 1, 1, 2, 1, 3},
        {"orders 2 to 4 missed", {{0, 0}, {1, 10}, {5, 20}}, 1, 2, 1, 1, 1, 2},
        {"orders missed, landing after a type-out", {{0, 0}, {1, 10}, {5, 50}}, 1, 2, 0, 1, 0, 2},
        {"the same row in three frames", {{0, 0}, {2, 0}, {2, 0}, {2, 0}}, 1, 1, 1, 2, 0, 2},
        {"F4 holds over rows without a set-up", {{0, 0}, {2, 0, true}, {2, 30}, {3, 50}, {4, 12}}, 0, 2, 1, 2, 1, 4},
        {"the restart at order 2 overrides F4", {{0, 0}, {15, 50, true}, {2, 0}}, 1, 1, 1, 2, 0, 3},
        {"the restart's row 0 missed", {{0, 0}, {15, 50, true}, {2, 5}}, 1, 1, 1, 1, 0, 3},
        {"the restart's order 2 missed", {{0, 0}, {14, 10}, {3, 50}}, 1, 1, 0, 1, 0, 3},
        {"music first heard in order 2", {{2, 10}}, 1, 1, 1, 1, 0, 1},
        {"music first heard after order 2", {{3, 52}}, 1, 1, 0, 1, 1, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFakeShow();
        std::vector<Heard> frames = c.frames;
        if (frames.empty()) {
            for (int32_t order = 0; order < 2; ++order)
                for (int32_t row = 0; row < 64; ++row) frames.push_back({order, row});
            frames.push_back({2, 0});
        }
        fakeWorld.seconds = 3.5f - rowSeconds;
        int32_t flashes = 0, bounces = 0, layouts = 0;
        for (const Heard& h : frames) {
            const Cue cue = frameAt(h.order, h.row);
            flashes += cue.flash;
            bounces += cue.bounce;
            layouts += cue.pageStarted >= 0 || cue.typedOut;
            if (h.f4) pressF4();
        }
        EXPECT_EQ(show.songOrder, frames.back().order);
        EXPECT_EQ(show.songRow, frames.back().row);
        for (const uint8_t on : {show.shadeStripOn, show.letterboxOn, show.tagOn, show.textOn})
            EXPECT_EQ(on, c.letterboxGroup);
        EXPECT_EQ(show.tunnelOn + show.emblemOn, 2);
        EXPECT_EQ(show.bootOn + show.noiseBarOn, 0);
        // The music's start set the scene up, wherever the song was first heard.
        EXPECT_FLOAT_EQ(show.clearColour[2], 0.09375f);
        EXPECT_EQ(show.pageIndex, c.page);
        EXPECT_EQ(show.pageText, pageTable[c.page]);
        EXPECT_EQ(show.typingIn, c.typingIn);
        EXPECT_EQ(flashes, c.flashes);
        EXPECT_EQ(bounces, c.bounces);
        EXPECT_EQ(layouts, c.layouts);
    }
}

// The getters each read the block being heard, which moves on every 20 ms: a frame's order
// and row can be read on either side of a pattern's end. The cue sheet must see one position,
// not the next order with the last row of the one before (a whole pattern ahead) or the last
// order with the next one's row 0 (a jump back that would start the pass again).
TEST_F(CueSheetTest, PositionReadAcrossAPatternsEndIsOnePosition) {
    static int32_t reads, changeAt;
    for (changeAt = 0; changeAt <= 2; ++changeAt) {
        SCOPED_TRACE(changeAt);
        startFakeShow();
        startMusic();
        frameAt(3, 0);
        frameAt(3, 63);
        ASSERT_EQ(show.typingIn, 0);
        // The heard block moves from order 3 row 63 to order 4 row 0 at the getters' read
        // number changeAt of this frame.
        reads = 0;
        show.sources.getOrder = [](Song*) { return reads++ < changeAt ? 3 : 4; };
        show.sources.getRow = [](Song*) { return reads++ < changeAt ? 63 : 0; };
        const Cue cue = frameAt(0, 0);
        EXPECT_EQ(show.songOrder, 4);
        EXPECT_EQ(show.songRow, 0);
        EXPECT_EQ(cue.pageStarted, 2);
        EXPECT_FALSE(cue.typedOut);
        EXPECT_EQ(show.letterboxOn, 1);
    }
}

TEST_F(CueSheetTest, RowZeroMeasuresThePatternTime) {
    startMusic();
    for (int32_t row = 1; row < 64; ++row) frameAt(0, row);
    frameAt(1, 0);
    // One pattern: 64 rows of 0.12 s between the two rows 0.
    EXPECT_NEAR(show.lastPatternMs, 7680.0f, 0.5f);
    EXPECT_FLOAT_EQ(show.patternStartSeconds, fakeWorld.seconds);
}

TEST_F(CueSheetTest, NullSongFiresTheFirstOrderZeroCueOnceAndNothingMore) {
    show.sources = realFrameSources;
    show.sources.readTimer = []() { return fakeWorld.seconds; };
    show.song = nullptr;
    int32_t flashes = 0, bounces = 0, layouts = 0;
    for (fakeWorld.seconds = 0.05f; fakeWorld.seconds < 20.0f; fakeWorld.seconds += 0.05f) {
        show.flashOn = 0;
        show.bounceActive = 0;
        const float layoutClockBefore = show.text.layoutClock;
        advanceShow();
        flashes += show.flashOn;
        bounces += show.bounceActive;
        layouts += show.text.layoutClock != layoutClockBefore;
    }
    EXPECT_EQ(show.musicStarted, 1);
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(bounces, 0);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(show.loopCount, 0);
    EXPECT_EQ(show.songOrder, 0);
    EXPECT_EQ(show.songRow, 0);
    EXPECT_EQ(show.songTimeMs, 0);
    EXPECT_EQ(show.tunnelOn, 1);
    EXPECT_EQ(show.textOn, 0);
}

TEST_F(CueSheetTest, BounceFadesAlongAQuarterSineInAQuarterPiOfShowClock) {
    startMusic();
    nextOrder(0);
    for (int32_t row = 1; row <= 4; ++row) frameAt(1, row);
    ASSERT_EQ(show.bounceActive, 1);
    EXPECT_FLOAT_EQ(show.bounceLevel, 1.0f);
    const float start = show.bounceStartClock;

    // 0.225 s is pi/8 of show clock: the fade's angle is pi/4.
    fakeWorld.seconds += 0.225f;
    advanceShow();
    EXPECT_NEAR(show.showClock - start, 3.14159265f / 8.0f, 1e-4f);
    EXPECT_NEAR(show.bounceLevel, 1.0f - std::sin(3.14159265f / 4.0f), 1e-3f);
    EXPECT_EQ(show.bounceActive, 1);

    fakeWorld.seconds += 0.23f;
    advanceShow();
    EXPECT_EQ(show.bounceActive, 0);
    EXPECT_FLOAT_EQ(show.bounceLevel, 0.0f);
}

// A full-screen switch makes a new timer that starts from zero, and lays the page out again
// while the show clock still holds the old display's value.
TEST_F(CueSheetTest, NewDisplayReplaysThePageFromItsOwnClock) {
    startMusic();
    for (int32_t order = 0; order <= 2; ++order) nextOrder(order);
    for (int32_t row = 1; row <= 4; ++row) frameAt(3, row);
    startFlash();
    ASSERT_EQ(show.bounceActive, 1);

    // The switch: layoutPage(1) runs before the new timer's first frame.
    layoutPage(1);
    fakeWorld.seconds = 0.02f;
    advanceShow();

    EXPECT_FLOAT_EQ(show.text.layoutClock, show.showClock);
    EXPECT_EQ(currentTypedCount(), 0);
    EXPECT_EQ(show.flashOn, 0);
    EXPECT_EQ(show.bounceActive, 0);
    // The cue state goes on: the music is not started again.
    EXPECT_EQ(show.musicStarted, 1);
    EXPECT_EQ(fakeWorld.plays, 1);
    EXPECT_EQ(show.songOrder, 3);

    // One show-clock unit later eight positions are typed.
    fakeWorld.seconds += 0.58f;
    advanceShow();
    EXPECT_EQ(currentTypedCount(), 8);
}

}  // namespace
