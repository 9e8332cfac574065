// Whole modules through the player's path (load, the songPlay reset, block fills): no clicks
// where notes start and stop, and pitches where the notes say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/output.h"
#include "player/player.h"
#include "test_modules.h"
#include "tools/xmrender/render.h"

namespace {

std::vector<int16_t> render(const XmModule& module, double seconds) {
    std::vector<uint8_t> bytes = writeXm(module);
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    EXPECT_NE(song, nullptr);
    if (!song) return {};
    std::vector<int16_t> pcm = renderToMemory(song, {static_cast<uint64_t>(seconds * mixRate), 0});
    songFree(song);
    return pcm;
}

// Largest change from one frame to the next on either side.
int32_t largestStep(const std::vector<int16_t>& pcm) {
    int32_t largest = 0;
    for (size_t i = 2; i < pcm.size(); ++i) largest = std::max(largest, std::abs(pcm[i] - pcm[i - 2]));
    return largest;
}

TEST(Clicks, NoteStartsStopsAndLevelJumpsRampOverTheRampLength) {
    // A constant sample: any step in the output comes from a gain change, never from the
    // waveform. A jump straight to the full gain would step by about 16000.
    std::vector<std::string> rows = {
        "C-4 01 .. ...",  // note start
        "---",           "---", "---",
        "C-4 01 .. ...",  // a new note over a sounding one: the old fades out, the new in
        "---",           "---", "---",
        "--- .. .. C00",  // volume cut
        "---",
        "--- .. .. C40",  // back to full
        "---",
        "--- .. .. 800",  // hard left
        "---",
        "--- .. .. 8FF",  // hard right
        "---",
        "===",  // key off without an envelope: silent at once
        "---",           "---", "---",
        "C-4 01 10 ...",  // volume column 0, then straight to 64
        "--- .. 50 ...", "---", "---",
    };
    std::vector<int16_t> pcm =
        render(oneInstrumentModule(std::vector<int16_t>(64, 32767), 1, rows), 24 * 6 * 0.02);
    ASSERT_FALSE(pcm.empty());
    int16_t peak = 0;
    for (int16_t x : pcm) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(x)));
    EXPECT_GT(peak, 15000);  // it did sound, at up to 127/255 of full scale
    // A ramp moves a gain by at most 127/255 over 128 frames: 127 per frame at full scale,
    // plus rounding.
    EXPECT_LE(largestStep(pcm), 128);
}

TEST(Clicks, UnloopedSampleEndsWithoutAJump) {
    // A sine that ends at a zero crossing, played one-shot: the tail interpolates to the 0
    // after the sample, so the end is as smooth as the waveform.
    std::vector<int16_t> sine(64 * 40);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * i / 64.0));
    std::vector<int16_t> pcm =
        render(oneInstrumentModule(sine, 1, {"C-4 01", "---", "---", "---"}, XM_LOOP_NONE), 0.5);
    ASSERT_FALSE(pcm.empty());
    // 20000 x 127/255 x 2 pi / 64 x (8363 / 44100) per frame at most, plus rounding.
    EXPECT_LE(largestStep(pcm), 190);
}

TEST(Pitch, NotesPlayAtTheirFrequencies) {
    // One period of a square wave in 32 values: at C-4 the sample plays at 8363 Hz, so the
    // tone is 8363 / 32 Hz; the others are semitones and octaves from there.
    std::vector<int16_t> square(32);
    for (int i = 0; i < 32; ++i) square[i] = i < 16 ? 20000 : -20000;
    const struct {
        const char* note;
        double hertz;
    } cases[] = {
        {"C-4", 8363.0 / 32}, {"A-4", 8363.0 / 32 * std::pow(2.0, 9.0 / 12)},
        {"C-5", 8363.0 / 16}, {"C-2", 8363.0 / 128},
        {"C-7", 8363.0 / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::vector<std::string> rows(64, "---");  // longer than the render: one note only
        rows[0] = std::string(c.note) + " 01";
        std::vector<int16_t> pcm = render(oneInstrumentModule(square, 1, rows), 1.0);
        ASSERT_FALSE(pcm.empty());
        // Rising zero crossings of the left side over the last 0.8 s (past the fade-in).
        int32_t from = mixRate / 5, crossings = 0, first = -1, last = -1;
        for (int32_t i = from + 1; i < mixRate; ++i)
            if (pcm[2 * (i - 1)] < 0 && pcm[2 * i] >= 0) {
                if (first < 0) first = i;
                last = i;
                ++crossings;
            }
        ASSERT_GT(crossings, 2);
        double measured = (crossings - 1) * static_cast<double>(mixRate) / (last - first);
        EXPECT_NEAR(measured, c.hertz, c.hertz * 0.002);
    }
}

TEST(Render, SameModuleRendersTheSameTwice) {
    // The renderer resets everything songPlay resets: a second render from the same song
    // object is the first again, sample for sample.
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> first = renderToMemory(song, {3 * mixRate, 0});
    std::vector<int16_t> second = renderToMemory(song, {3 * mixRate, 0});
    songFree(song);
    ASSERT_EQ(first.size(), 2u * 3 * mixRate);
    EXPECT_TRUE(first == second);
}

TEST(Render, PassesEndWhereTheSongGoesBack) {
    // Two orders of 64 rows of 6 ticks of 882 frames each, then back to order 0.
    std::vector<uint8_t> bytes = writeXm(busyModule());
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    ASSERT_NE(song, nullptr);
    std::vector<int16_t> one = renderToMemory(song, {0, 1});
    std::vector<int16_t> two = renderToMemory(song, {0, 2});
    songFree(song);
    EXPECT_EQ(one.size(), 2u * 2 * 64 * 6 * 882);
    EXPECT_EQ(two.size(), 2 * one.size());
}

TEST(Render, UnloadableBytesGiveNoSong) {
    std::vector<uint8_t> bytes = {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd'};
    EXPECT_EQ(loadModuleBytes(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(renderSong(nullptr, {100, 0}, nullptr, nullptr), 0u);
}

}  // namespace
