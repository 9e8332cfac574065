/*
 * Keeps the program's timing statistics in app.frameStats. frameStatsStart clears them, reads the
 * switch and stamps the start counter. Each start step is then timed once from that stamp, less
 * the time spent waiting on the question. Each swap either sets the first-frame time or adds the
 * interval since the previous swap to the current scene's histogram. frameStatsReport formats it
 * all as one line. frameStatsStart has to run first, because every other hook checks the enabled
 * flag it sets.
 */
#include "shell/frame_stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "shell/app.h"
#include "show/show_state.h"

namespace {

const char* const sceneNames[SCENE_COUNT] = {"boot", "tunnel", "letterbox", "flash", "other"};
const char* const stepNames[START_STEP_COUNT] = {"video", "window", "context", "shown", "gl"};

double ticksToMs(int64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(platformCounterFrequency());
}

}  // namespace

// The checks run in priority order, so a frame with the flash on counts as flash whatever else
// shows, and a letterbox frame counts as letterbox even with the tunnel under it.
FrameScene sceneOf(const ShowState& state) {
    if (state.flashOn) return SCENE_FLASH;
    if (state.bootOn) return SCENE_BOOT;
    if (state.letterboxOn) return SCENE_LETTERBOX;
    if (state.tunnelOn) return SCENE_TUNNEL;
    return SCENE_OTHER;
}

void addFrameTime(FrameTimeHistogram* histogram, double ms) {
    if (ms < 0.0) return;
    // Truncation picks the bin: 16.7 ms gives 16.7 / 0.05 = 334, and anything from 400 ms up lands
    // in the last bin, 7999.
    int32_t bin = static_cast<int32_t>(ms / frameStatsBinMs);
    if (bin >= frameStatsBins) bin = frameStatsBins - 1;
    histogram->bins[bin] += 1;
    histogram->count += 1;
    if (ms > histogram->worstMs) histogram->worstMs = ms;
}

double frameTimePercentile(const FrameTimeHistogram& histogram, double fraction) {
    if (histogram.count == 0) return 0.0;
    // The smallest bin that holds at least that share of the frames; its middle stands for it.
    const double wanted = fraction * static_cast<double>(histogram.count);
    uint64_t seen = 0;
    for (int32_t bin = 0; bin < frameStatsBins; ++bin) {
        seen += histogram.bins[bin];
        // The seen > 0 test keeps a fraction of 0 from returning an empty bin 0. For three frames
        // in bins 334, 334 and 400, the median wants 1.5 and returns (334 + 0.5) * 0.05 = 16.725
        // ms.
        if (static_cast<double>(seen) >= wanted && seen > 0) return (bin + 0.5) * frameStatsBinMs;
    }
    // Only reached when fraction exceeds 1.
    return histogram.worstMs;
}

size_t formatFrameStats(const FrameStats& stats, int32_t width, int32_t height, char* buffer,
                        size_t capacity) {
    size_t length = 0;
    // On truncation the length is held at capacity - 1, the last character snprintf kept, so later
    // appends add nothing and the result stays terminated. Capacity must be at least 1 for the
    // write to buffer[0].
    auto append = [&](const char* format, auto... values) {
        if (length >= capacity) return;
        const int n = std::snprintf(buffer + length, capacity - length, format, values...);
        if (n > 0) length += static_cast<size_t>(n);
        if (length >= capacity) length = capacity - 1;
    };
    buffer[0] = 0;
    append("frame stats: size=%dx%d first_frame_ms=%.1f", width, height, stats.firstFrameMs);
    for (int32_t step = 0; step < START_STEP_COUNT; ++step)
        if (stats.stepsSeen & (1u << step)) append(" %s_ms=%.1f", stepNames[step], stats.stepMs[step]);
    for (int32_t s = 0; s < SCENE_COUNT; ++s) {
        const FrameTimeHistogram& h = stats.scenes[s];
        if (h.count == 0) continue;
        append(" | %s frames=%u median_ms=%.3f p95_ms=%.3f worst_ms=%.2f", sceneNames[s], h.count,
               frameTimePercentile(h, 0.5), frameTimePercentile(h, 0.95), h.worstMs);
    }
    return length;
}

void frameStatsStart() {
    const char* wanted = std::getenv("QV_FRAME_STATS");
    std::memset(&app.frameStats, 0, sizeof app.frameStats);
    // A negative value marks that no frame has been swapped yet.
    app.frameStats.firstFrameMs = -1.0;
    // Unset or exactly "0" leaves every hook inert.
    app.frameStats.enabled = wanted && std::strcmp(wanted, "0") != 0;
    if (app.frameStats.enabled) app.frameStats.startCount = platformCounter();
}

void frameStatsQuestionAsked() {
    if (app.frameStats.enabled) app.frameStats.questionStart = platformCounter();
}

void frameStatsQuestionAnswered() {
    if (app.frameStats.enabled)
        app.frameStats.questionTicks += platformCounter() - app.frameStats.questionStart;
}

void frameStatsStartStep(StartStep step) {
    if (app.frameStats.enabled) frameStatsStartStepAt(step, platformCounter());
}

void frameStatsStartStepAt(StartStep step, int64_t count) {
    // A display made again later (Space) is not part of the start.
    if (!app.frameStats.enabled || (app.frameStats.stepsSeen & (1u << step))) return;
    app.frameStats.stepsSeen |= 1u << step;
    app.frameStats.stepMs[step] = ticksToMs(count - app.frameStats.startCount - app.frameStats.questionTicks);
}

void frameStatsSwapped() {
    if (!app.frameStats.enabled) return;
    const int64_t now = platformCounter();
    // A lastSwapCount of 0 marks that no swap has happened, so the first swap gives start-up time,
    // not a frame time.
    if (app.frameStats.lastSwapCount == 0) {
        app.frameStats.firstFrameMs =
            ticksToMs(now - app.frameStats.startCount - app.frameStats.questionTicks);
    } else {
        // The interval is charged to the scene showing at this later swap.
        addFrameTime(&app.frameStats.scenes[sceneOf(show)], ticksToMs(now - app.frameStats.lastSwapCount));
    }
    app.frameStats.lastSwapCount = now;
}

void frameStatsReport() {
    if (!app.frameStats.enabled) return;
    char line[1024];
    formatFrameStats(app.frameStats, show.windowWidth, show.windowHeight, line, sizeof line);
    std::fprintf(stderr, "%s\n", line);
}
