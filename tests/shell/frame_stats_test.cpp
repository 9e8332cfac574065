// The frame-time statistics behind QV_FRAME_STATS: percentiles from the histogram, the scene a
// frame belongs to, and the line written at exit.
#include "shell/frame_stats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "shell/app.h"
#include "show/show_state.h"

namespace {

#ifdef _WIN32
// Windows' C library sets the environment with _putenv_s; an empty value removes the name.
int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}
int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif

FrameTimeHistogram* emptyHistogram() {
    static FrameTimeHistogram histogram;
    histogram = FrameTimeHistogram{};
    return &histogram;
}

TEST(FrameStats, PercentilesAndWorstFromTheFrameTimes) {
    FrameTimeHistogram* h = emptyHistogram();
    EXPECT_EQ(frameTimePercentile(*h, 0.5), 0.0) << "no frames yet";
    // 90 quick frames and 10 slow ones, fed out of order; a negative interval (a new display's
    // clock) is no frame at all.
    for (int i = 0; i < 100; ++i) addFrameTime(h, i % 10 == 3 ? 30.0 : 10.0);
    addFrameTime(h, -5.0);
    EXPECT_EQ(h->count, 100u);
    EXPECT_NEAR(frameTimePercentile(*h, 0.5), 10.0, frameStatsBinMs);
    EXPECT_NEAR(frameTimePercentile(*h, 0.90), 10.0, frameStatsBinMs);
    EXPECT_NEAR(frameTimePercentile(*h, 0.95), 30.0, frameStatsBinMs);
    EXPECT_EQ(h->worstMs, 30.0);

    // A stall longer than the histogram reaches still counts, and the worst keeps its length.
    addFrameTime(h, 2500.0);
    EXPECT_EQ(h->worstMs, 2500.0);
    EXPECT_NEAR(frameTimePercentile(*h, 1.0), frameStatsBins * frameStatsBinMs, frameStatsBinMs);
}

TEST(FrameStats, SceneIsWhatThePictureShows) {
    const struct {
        uint8_t boot, tunnel, letterbox, flash;
        FrameScene scene;
    } cases[] = {
        {1, 0, 0, 0, SCENE_BOOT},      {0, 0, 0, 0, SCENE_OTHER}, {0, 1, 0, 0, SCENE_TUNNEL},
        {0, 1, 1, 0, SCENE_LETTERBOX}, {0, 1, 0, 1, SCENE_FLASH}, {0, 1, 1, 1, SCENE_FLASH},
        {1, 0, 1, 0, SCENE_BOOT},  // F4 over the boot screen
    };
    for (const auto& c : cases) {
        ShowState state = initialShowState();
        state.bootOn = c.boot;
        state.tunnelOn = c.tunnel;
        state.letterboxOn = c.letterbox;
        state.flashOn = c.flash;
        EXPECT_EQ(sceneOf(state), c.scene)
            << int(c.boot) << int(c.tunnel) << int(c.letterbox) << int(c.flash);
    }
}

TEST(FrameStats, LineNamesOnlyScenesThatHadFrames) {
    static FrameStats stats;
    stats = FrameStats{};
    stats.firstFrameMs = 123.45;
    for (int i = 0; i < 4; ++i) addFrameTime(&stats.scenes[SCENE_TUNNEL], 20.0);
    addFrameTime(&stats.scenes[SCENE_FLASH], 50.0);
    char line[512];
    const size_t length = formatFrameStats(stats, 1920, 1080, line, sizeof line);
    EXPECT_EQ(std::string(line, length),
              "frame stats: size=1920x1080 first_frame_ms=123.5"
              " | tunnel frames=4 median_ms=20.025 p95_ms=20.025 worst_ms=20.00"
              " | flash frames=1 median_ms=50.025 p95_ms=50.025 worst_ms=50.00");
    // A buffer too small for the line holds its start, terminated.
    char small[20];
    EXPECT_EQ(formatFrameStats(stats, 1920, 1080, small, sizeof small), sizeof small - 1);
    EXPECT_EQ(std::string(small), std::string(line, sizeof small - 1));
}

TEST(FrameStats, StartStepsAreTimedOnceInTheLineAndWithoutTheQuestion) {
    setenv("QV_FRAME_STATS", "1", 1);
    frameStatsStart();
    frameStatsStartStep(START_VIDEO);
    frameStatsQuestionAsked();
    platformSleepMs(30);
    frameStatsQuestionAnswered();
    frameStatsStartStep(START_WINDOW);
    const double window = app.frameStats.stepMs[START_WINDOW];
    const double sinceStart = static_cast<double>(platformCounter() - app.frameStats.startCount) * 1000.0 /
                              static_cast<double>(platformCounterFrequency());
    // The question's wait (at least the 30 ms slept) is left out; a display made again later
    // does not count.
    EXPECT_LE(window, sinceStart - 30.0);
    EXPECT_GE(window, app.frameStats.stepMs[START_VIDEO]);
    platformSleepMs(5);
    frameStatsStartStep(START_WINDOW);
    EXPECT_EQ(app.frameStats.stepMs[START_WINDOW], window);
    // A step the platform timed as it opened the display counts from its own counter value,
    // the question's wait left out just the same.
    const int64_t tenthOfASecond = platformCounterFrequency() / 10;
    frameStatsStartStepAt(START_CONTEXT,
                          app.frameStats.startCount + app.frameStats.questionTicks + tenthOfASecond);
    EXPECT_NEAR(app.frameStats.stepMs[START_CONTEXT], 100.0, 1e-6);

    app.frameStats.stepMs[START_VIDEO] = 12.0;
    app.frameStats.stepMs[START_WINDOW] = 140.25;
    app.frameStats.firstFrameMs = 300.0;
    char line[512];
    const size_t length = formatFrameStats(app.frameStats, 640, 480, line, sizeof line);
    EXPECT_EQ(
        std::string(line, length),
        "frame stats: size=640x480 first_frame_ms=300.0 video_ms=12.0 window_ms=140.2 context_ms=100.0");
    unsetenv("QV_FRAME_STATS");
    frameStatsStart();
    frameStatsStartStep(START_GL);
    EXPECT_EQ(app.frameStats.stepsSeen, 0u) << "off, nothing is timed";
}

TEST(FrameStats, OnlyTheEnvironmentVariableSwitchesThemOn) {
    const struct {
        const char* value;
        uint8_t enabled;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"yes", 1}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("QV_FRAME_STATS", c.value, 1);
        else
            unsetenv("QV_FRAME_STATS");
        frameStatsStart();
        EXPECT_EQ(app.frameStats.enabled, c.enabled) << (c.value ? c.value : "unset");
        // Off, swaps leave nothing behind.
        frameStatsSwapped();
        frameStatsSwapped();
        EXPECT_EQ(app.frameStats.firstFrameMs >= 0.0, c.enabled == 1);
        unsigned counted = 0;
        for (const FrameTimeHistogram& h : app.frameStats.scenes) counted += h.count;
        EXPECT_EQ(counted, c.enabled ? 1u : 0u);
    }
    unsetenv("QV_FRAME_STATS");
}

}  // namespace
