// Frame pacing against a made-up clock: where nothing paces the presents the loop's frames
// start at the display's rate on average, however early or late its waits end; a frame that
// overran starts the next at once without rushing more; a driver that ignores the vsync it
// accepted is told by its quick presents; and where presenting waits, or unpaced, the pacer
// never holds a frame back.
#include "shell/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int64_t tick = 1000000;  // counter ticks per millisecond (a nanosecond counter)
constexpr int64_t second = 1000 * tick;

// Runs a loop for `seconds` of made-up time: each frame waits what the pacer says (plus
// `late(i)` ticks, as a sleep that ends late), draws for `drawTicks` and presents. Returns
// the frames presented.
template <typename Late>
int32_t framesIn(FramePacer* pacer, int64_t seconds, int64_t drawTicks, Late late) {
    int64_t now = 1;  // a counter reading, never 0
    int32_t frames = 0;
    for (int32_t i = 0; now < seconds * second; ++i) {
        const int64_t left = framePacerTimeLeft(*pacer, now);
        if (left > 0) now += left + late(i);
        now += drawTicks;
        framePacerPresented(pacer, now);
        ++frames;
    }
    return frames;
}

TEST(FramePacer, SelfPacedLoopRunsAtTheDisplaysRateWhateverTheWaitsDo) {
    struct Case {
        const char* what;
        int32_t refreshRate;
        int64_t drawTicks;
        int64_t lateEvery3rd;  // a wait that ends this late on every third frame
        int32_t expectedPerSecond;
    } cases[] = {
        {"60 Hz, quick frames, exact waits", 60, 2 * tick, 0, 60},
        {"unknown rate is 60 Hz", 0, 2 * tick, 0, 60},
        {"144 Hz panel", 144, 1 * tick, 0, 144},
        {"waits that end up to 3 ms late", 60, 3 * tick, 3 * tick, 60},
        {"frames that take most of a period", 60, 15 * tick, tick / 2, 60},
    };
    for (const Case& c : cases) {
        FramePacer pacer = makeFramePacer(second, c.refreshRate, false, false);
        const int32_t frames =
            framesIn(&pacer, 10, c.drawTicks, [&](int32_t i) { return i % 3 == 0 ? c.lateEvery3rd : 0; });
        EXPECT_NEAR(frames, c.expectedPerSecond * 10, 2) << c.what;
    }
}

TEST(FramePacer, AFrameThatOverranStartsTheNextAtOnceAndDoesNotRushMore) {
    FramePacer pacer = makeFramePacer(second, 60, false, false);
    int64_t now = 1;
    for (int32_t i = 0; i < 10; ++i) {
        now += framePacerTimeLeft(pacer, now) + tick;
        framePacerPresented(&pacer, now);
    }
    // A stall of 100 ms: the next frame may start at once, the one after a period later.
    now += framePacerTimeLeft(pacer, now) + 100 * tick;
    framePacerPresented(&pacer, now);
    EXPECT_EQ(framePacerTimeLeft(pacer, now), 0);
    now += tick;
    framePacerPresented(&pacer, now);
    EXPECT_NEAR(static_cast<double>(framePacerTimeLeft(pacer, now)), second / 60.0 - tick, 2.0);
}

TEST(FramePacer, PresentsThatWaitAreNeverHeldBackUnlessTheDriverIgnoresTheInterval) {
    // Presents a period apart: the driver honours the interval; the pacer adds nothing.
    FramePacer honoured = makeFramePacer(second, 60, true, false);
    EXPECT_EQ(framesIn(&honoured, 2, second / 60 + 1, [](int32_t) { return 0; }), 120);
    EXPECT_EQ(honoured.selfPaced, 0);

    // Quick presents, but fewer in a row than the run that tells an ignored interval (a
    // driver's queue of frames fills at the start): still left to the driver.
    FramePacer queued = makeFramePacer(second, 60, true, false);
    int64_t now = 1;
    for (int32_t round = 0; round < 5; ++round) {
        for (int32_t i = 0; i < ignoredVsyncFrames - 1; ++i) framePacerPresented(&queued, now += tick);
        framePacerPresented(&queued, now += second / 60);
    }
    EXPECT_EQ(queued.selfPaced, 0);
    EXPECT_EQ(framePacerTimeLeft(queued, now), 0);

    // A driver set to ignore the program's vsync: presents return as soon as the frame is
    // drawn, and after the run the pacer spaces the frames itself: about 60 in a second, not
    // thousands, nor the hundred of frames that take 10 ms to draw.
    for (const int64_t drawTicks : {tick / 4, 10 * tick}) {
        FramePacer ignored = makeFramePacer(second, 60, true, false);
        EXPECT_NEAR(framesIn(&ignored, 10, drawTicks, [](int32_t) { return 0; }), 600, ignoredVsyncFrames + 2)
            << drawTicks << " ticks a frame";
        EXPECT_EQ(ignored.selfPaced, 1);
    }
}

TEST(FramePacer, UnpacedNeverWaits) {
    FramePacer pacer = makeFramePacer(second, 60, false, true);
    EXPECT_EQ(framesIn(&pacer, 1, tick, [](int32_t) { return 0; }), 1000);
}

TEST(FramePacer, PeriodInMillisecondsForALoopWithNothingToDraw) {
    EXPECT_EQ(framePacerPeriodMs(makeFramePacer(second, 60, false, false), second), 16);
    EXPECT_EQ(framePacerPeriodMs(makeFramePacer(second, 0, true, false), second), 16);
    EXPECT_EQ(framePacerPeriodMs(makeFramePacer(second, 1000, true, false), second), 1);
    EXPECT_EQ(framePacerPeriodMs(makeFramePacer(second, 2000, true, false), second), 1);
}

}  // namespace
