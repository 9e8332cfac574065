// Frame-time statistics for measuring the show: when the environment variable
// QV_FRAME_STATS is set (to anything but "0"), the program times every presented frame and,
// at exit, writes one line to standard error with the time from start to the first frame
// (and to the end of each step on the way there) and, per scene, the median,
// 95th-percentile and worst frame time. Off, every call returns at once.
//
// A frame's time is the interval between two buffer swaps, counted for the scene of the later
// frame. The start-up time runs from main() to the first swap, less the time the start
// question waited for its answer. Units: milliseconds. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

struct ShowState;

// What the picture is made of, as a person would name it.
enum FrameScene : int32_t {
    SCENE_BOOT,       // boot screen (with or without the noise bands)
    SCENE_TUNNEL,     // the tunnel without the letterbox
    SCENE_LETTERBOX,  // letterbox, pages and tags over the tunnel
    SCENE_FLASH,      // any frame with the flash on
    SCENE_OTHER,      // the clear colour alone (between the music start and the first cue)
    SCENE_COUNT
};

// Steps of the start, in order, as the display comes up; timed like the first frame. The
// window, context and shown steps are the times the platform took as it opened the display.
enum StartStep : int32_t {
    START_VIDEO,    // the window system reached, before the question
    START_WINDOW,   // the window created (this loads the GL library)
    START_CONTEXT,  // the GL context made current on it
    START_SHOWN,    // the window put on the screen
    START_GL,       // GL state, atlases and timer set up
    START_STEP_COUNT
};

// Frame times in bins of binMs; longer frames fall into the last bin, the worst is exact.
constexpr double frameStatsBinMs = 0.05;
constexpr int32_t frameStatsBins = 8000;  // up to 400 ms

struct FrameTimeHistogram {
    uint32_t bins[frameStatsBins];
    uint32_t count;
    double worstMs;
};

struct FrameStats {
    uint8_t enabled;
    int64_t startCount;     // counter at main()
    int64_t questionTicks;  // counter ticks spent waiting for the start question's answer
    int64_t questionStart;
    int64_t lastSwapCount;            // 0 before the first swap
    double firstFrameMs;              // start to first swap, question excluded; < 0 before it
    uint32_t stepsSeen;               // bit per StartStep timed, each only for the first display
    double stepMs[START_STEP_COUNT];  // start to the end of each step, question excluded
    FrameTimeHistogram scenes[SCENE_COUNT];
};

// The program's statistics are kept in the app record (app.frameStats, shell/app.h).

FrameScene sceneOf(const ShowState& state);
void addFrameTime(FrameTimeHistogram* histogram, double ms);
// The frame time below which `fraction` (0..1) of the frames lie, to a bin's width.
double frameTimePercentile(const FrameTimeHistogram& histogram, double fraction);
// The statistics line (no newline) into buffer; returns its length.
size_t formatFrameStats(const FrameStats& stats, int32_t width, int32_t height, char* buffer,
                        size_t capacity);

// The program's hooks: at main(), around the start question, after each swap, at exit.
void frameStatsStart();
void frameStatsQuestionAsked();
void frameStatsQuestionAnswered();
void frameStatsStartStep(StartStep step);
// The same for a step that ended at the counter value `count` (platform/clock.h).
void frameStatsStartStepAt(StartStep step, int64_t count);
void frameStatsSwapped();
void frameStatsReport();
