// Frame-rate statistics from the frame timer's readings.
#include <gtest/gtest.h>

#include "shell/display.h"
#include "show/gl_state.h"
#include "tests/frame/fake_sources.h"

namespace {

struct Reading {
    float seconds;
    float fps, fpsMin, fpsMax, fpsAverage;
};

void expectReadings(const Reading* readings, int count) {
    for (int i = 0; i < count; ++i) {
        const Reading& r = readings[i];
        fakeWorld.seconds = r.seconds;
        advanceShow();
        SCOPED_TRACE(testing::Message() << "frame " << i << " at " << r.seconds << " s");
        EXPECT_FLOAT_EQ(show.fps, r.fps);
        EXPECT_FLOAT_EQ(show.fpsMin, r.fpsMin);
        EXPECT_FLOAT_EQ(show.fpsMax, r.fpsMax);
        EXPECT_NEAR(show.fpsAverage, r.fpsAverage, 1e-3f);
        EXPECT_EQ(show.frameCount, i + 1);
    }
}

TEST(FrameStatistics, RatesFromTimerSteps) {
    startFakeShow();
    const Reading readings[] = {
        // The first frame: 1 over the first reading.
        {0.25f, 4.0f, 4.0f, 4.0f, 4.0f},
        {0.5f, 4.0f, 4.0f, 4.0f, 4.0f},
        // A step over a second still gives a small positive rate.
        {2.5f, 0.5f, 0.5f, 4.0f, 8.5f / 3.0f},
        {2.5078125f, 128.0f, 0.5f, 128.0f, 136.5f / 4.0f},
        // Two equal readings: an infinite rate counts as 0.
        {2.5078125f, 0.0f, 0.0f, 128.0f, 136.5f / 5.0f},
    };
    expectReadings(readings, 5);
}

TEST(FrameStatistics, FrameUnderAMillisecondCountsAsZero) {
    startFakeShow();
    const Reading readings[] = {
        {0.5f, 2.0f, 2.0f, 2.0f, 2.0f},
        // 1/2048 s: 2048 frames a second is past any believable rate.
        {0.50048828125f, 0.0f, 0.0f, 2.0f, 1.0f},
        {0.51611328125f, 64.0f, 0.0f, 64.0f, 22.0f},
    };
    expectReadings(readings, 3);
}

// A full-screen switch makes a new timer: its readings start from zero again.
TEST(FrameStatistics, NegativeStepAfterANewDisplayCountsAsZero) {
    startFakeShow();
    const Reading readings[] = {
        {10.0f, 0.1f, 0.1f, 0.1f, 0.1f},
        {10.5f, 2.0f, 0.1f, 2.0f, 1.05f},
        {0.25f, 0.0f, 0.0f, 2.0f, 0.7f},
        {0.75f, 2.0f, 0.0f, 2.0f, 1.025f},
    };
    expectReadings(readings, 4);
    EXPECT_FLOAT_EQ(show.timerSeconds, 0.75f);
    EXPECT_FLOAT_EQ(show.previousSeconds, 0.25f);
}

TEST(FrameStatistics, ResetStartsTheStatisticsAgain) {
    startFakeShow();
    const Reading before[] = {{0.5f, 2.0f, 2.0f, 2.0f, 2.0f}, {0.75f, 4.0f, 2.0f, 4.0f, 3.0f}};
    expectReadings(before, 2);

    resetFrameStatistics();
    EXPECT_EQ(show.frameCount, 0);
    EXPECT_FLOAT_EQ(show.fpsSum, 0.0f);
    EXPECT_FLOAT_EQ(show.fpsMin, 32768.0f);
    EXPECT_FLOAT_EQ(show.fpsMax, 0.0f);

    // The next frame's rate alone makes the new figures.
    const Reading after[] = {{0.875f, 8.0f, 8.0f, 8.0f, 8.0f}};
    expectReadings(after, 1);
}

TEST(FrameStatistics, ShowClockIsAHundredDegreesPerSecond) {
    startFakeShow();
    fakeWorld.seconds = 1.8f;
    advanceShow();
    EXPECT_NEAR(show.showClock, 3.14159265f, 1e-5f);
}

// With no frame timer (the display failed to make one) no time passes and nothing breaks.
TEST(FrameStatistics, NoTimerMeansNoTimePasses) {
    startFakeShow();
    show.sources = realFrameSources;
    show.timer = nullptr;
    for (int i = 0; i < 3; ++i) advanceShow();
    EXPECT_EQ(show.frameCount, 3);
    EXPECT_FLOAT_EQ(show.timerSeconds, 0.0f);
    EXPECT_FLOAT_EQ(show.fps, 0.0f);
    EXPECT_EQ(show.bootOn, 1);
    EXPECT_EQ(show.musicStarted, 0);
}

}  // namespace
