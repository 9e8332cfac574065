// The capture's time line: its sound is the boot's silence and then xmrender's own render,
// and the frame driver, fed by it, fires every row's cues in the first frame at or after the
// row's onset in that sound, at any frame rate.
#include "tools/capture/timeline.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "audio/output.h"
#include "platform/resources.h"
#include "player/player.h"
#include "tests/frame/fake_sources.h"
#include "tools/xmrender/render.h"

namespace {

struct Module {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

Module embeddedTune() {
    Module m;
    platformFindResource(313, RESOURCE_DATA, &m.data, &m.size);
    return m;
}

TEST(CaptureTimeline, SoundIsTheBootSilenceThenTheOfflineRenderSampleForSample) {
    const Module tune = embeddedTune();
    ASSERT_NE(tune.data, nullptr);
    Timeline t;
    ASSERT_TRUE(buildTimeline(tune.data, tune.size, 0, 6.0, 60, &t));
    // The frame driver starts the music in the first frame past 3 s, frame 181 at 60 frames
    // a second; it sounds from the first sample past 3 s, at every rate.
    EXPECT_EQ(t.musicStartFrame, 181);
    EXPECT_EQ(t.silenceFrames, 3u * 44100u + 1u);
    ASSERT_EQ(t.soundFrames, 6u * 44100u);
    EXPECT_EQ(t.videoFrames, 360);
    for (uint64_t i = 0; i < 2 * t.silenceFrames; ++i)
        ASSERT_EQ(t.sound[i], 0) << "sample " << i << " of the silence";

    Song* song = loadModuleBytes(tune.data, tune.size);
    ASSERT_NE(song, nullptr);
    const std::vector<int16_t> render = renderToMemory(song, {t.soundFrames - t.silenceFrames, 0});
    songFree(song);
    ASSERT_EQ(render.size(), t.sound.size() - 2 * t.silenceFrames);
    EXPECT_TRUE(std::equal(render.begin(), render.end(), t.sound.begin() + 2 * t.silenceFrames));
}

TEST(CaptureTimeline, OnePassEndsWhereTheSongGoesBackAndLengthsCoverTheSound) {
    const Module tune = embeddedTune();
    Timeline t;
    ASSERT_TRUE(buildTimeline(tune.data, tune.size, 1, 0.0, 25, &t));
    Song* song = loadModuleBytes(tune.data, tune.size);
    const std::vector<int16_t> pass = renderToMemory(song, {0, 1});
    songFree(song);
    EXPECT_EQ(t.soundFrames, t.silenceFrames + pass.size() / 2);
    // The picture lasts at least as long as the sound, by less than a frame more.
    EXPECT_GE(static_cast<uint64_t>(t.videoFrames) * 44100, t.soundFrames * 25);
    EXPECT_LT(static_cast<uint64_t>(t.videoFrames - 1) * 44100, t.soundFrames * 25);
    // A show shorter than the boot phase has no music and only its own silence.
    Timeline shortShow;
    ASSERT_TRUE(buildTimeline(tune.data, tune.size, 0, 2.0, 60, &shortShow));
    EXPECT_EQ(shortShow.soundFrames, 88200u);
    EXPECT_TRUE(shortShow.ticks.empty());
    EXPECT_EQ(shortShow.videoFrames, 120);
}

TEST(CaptureTimeline, HeardTickIsTheLastOneBegunAtTheSample) {
    const Module tune = embeddedTune();
    Timeline t;
    ASSERT_TRUE(buildTimeline(tune.data, tune.size, 0, 8.0, 60, &t));
    ASSERT_GT(t.ticks.size(), 10u);
    EXPECT_EQ(t.ticks[0].frame, 0u);
    for (size_t i = 1; i < t.ticks.size(); ++i) {
        const TickMark& tick = t.ticks[i];
        ASSERT_GT(tick.frame, t.ticks[i - 1].frame);
        EXPECT_EQ(tickHeardAt(t, tick.frame), &tick);
        EXPECT_EQ(tickHeardAt(t, tick.frame - 1), &t.ticks[i - 1]);
    }
    EXPECT_EQ(tickHeardAt(t, t.ticks.back().frame + 100000), &t.ticks.back());
}

// The show as the capture starts it, then every frame through the frame driver's own
// bookkeeping; for each row the cue sheet takes, the frame must be the first one whose sample
// lies at or after the row's first tick.
class CaptureCues : public testing::TestWithParam<int32_t> {};

TEST_P(CaptureCues, EveryRowIsTakenInTheFirstFrameAtOrAfterItsOnset) {
    const int32_t fps = GetParam();
    const Module tune = embeddedTune();
    static Timeline t;
    // Past order 2, whose flash brings the whole scene in.
    ASSERT_TRUE(buildTimeline(tune.data, tune.size, 0, 20.0, fps, &t));
    resetShow();
    installCaptureSources(&t);

    int32_t rowsTaken = 0, flashes = 0;
    for (int64_t k = 0; k < t.videoFrames; ++k) {
        setCaptureFrame(k);
        const int32_t rowBefore = show.songRow;
        show.flashOn = 0;
        advanceShow();
        EXPECT_EQ(show.musicStarted != 0, k >= t.musicStartFrame) << "frame " << k;
        if (show.songRow == rowBefore) continue;
        ++rowsTaken;
        flashes += show.flashOn;
        // The row's onset: the first tick of the row heard now.
        const TickMark* heard = tickHeardAt(t, soundFrameOf(k, fps) - t.silenceFrames);
        ASSERT_EQ(heard->row, show.songRow) << "frame " << k;
        const TickMark* onset = heard;
        while (onset > t.ticks.data() && (onset - 1)->row == heard->row && (onset - 1)->order == heard->order)
            --onset;
        const uint64_t onsetSample = t.silenceFrames + onset->frame;
        EXPECT_GE(soundFrameOf(k, fps), onsetSample) << "frame " << k << " before row " << show.songRow;
        if (k > 0) {
            EXPECT_LT(soundFrameOf(k - 1, fps), onsetSample)
                << "frame " << k << " late for row " << show.songRow;
        }
    }
    // 17 s of music at 120 ms a row, every row seen at these rates; orders 0 and 2 flash.
    EXPECT_GE(rowsTaken, 141);
    EXPECT_EQ(flashes, 2);
    EXPECT_EQ(show.songOrder, 2);
    EXPECT_EQ(show.tunnelOn + show.letterboxOn + show.textOn, 3);
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureCues, testing::Values(60, 25, 24, 144));

// What the cues have set when a frame is drawn.
struct CueState {
    uint8_t tunnel, shadeStrips, letterbox, text, tags, noiseBars, boot, emblem;
    int32_t page;
    uint8_t typingIn;
    float clearBlue;
    bool operator==(const CueState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CueState& s) {
    return out << "layers " << +s.tunnel << +s.shadeStrips << +s.letterbox << +s.text << +s.tags
               << +s.noiseBars << +s.boot << +s.emblem << " page " << s.page << (s.typingIn ? " in" : " out")
               << " clear blue " << s.clearBlue;
}

// The set-up after each frame of a capture of `seconds` at `fps`, through the frame driver.
std::vector<CueState> captureCueStates(int32_t fps, double seconds) {
    const Module tune = embeddedTune();
    static Timeline t;
    std::vector<CueState> states;
    if (!buildTimeline(tune.data, tune.size, 0, seconds, fps, &t)) return states;
    resetShow();
    installCaptureSources(&t);
    for (int64_t k = 0; k < t.videoFrames; ++k) {
        setCaptureFrame(k);
        advanceShow();
        states.push_back({show.tunnelOn, show.shadeStripOn, show.letterboxOn, show.textOn, show.tagOn,
                          show.noiseBarOn, show.bootOn, show.emblemOn, show.pageIndex, show.typingIn,
                          show.clearColour[2]});
    }
    return states;
}

// A slow capture (a contact sheet at one frame a second, a preview at 5 or 10) shows at each
// of its frames the layers and the page that the capture at 60 shows at the same second:
// over the boot screen, the music's start, order 2's set-up at 18.4 s (letterbox, tags, text
// and page 1, on a row 0 that lasts 120 ms), page 1 typed out at 31.8 s and page 2 at 33.7 s.
TEST(CaptureTimeline, SlowRatesShowTheSetUpOfSixtyFramesASecondAtTheSameSeconds) {
    constexpr double seconds = 40.0;
    const std::vector<CueState> reference = captureCueStates(60, seconds);
    ASSERT_EQ(reference.size(), 2400u);
    for (const int32_t fps : {1, 5, 10}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        const std::vector<CueState> slow = captureCueStates(fps, seconds);
        ASSERT_EQ(slow.size(), static_cast<size_t>(40 * fps));
        size_t letterbox = 0, typedOut = 0;
        for (size_t k = 0; k < slow.size(); ++k) {
            EXPECT_EQ(slow[k], reference[k * 60 / fps]) << "at " << static_cast<double>(k) / fps << " s";
            letterbox += slow[k].letterbox;
            typedOut += !slow[k].typingIn;
        }
        // The comparison covers the scene with and without the letterbox, and a page typed out.
        EXPECT_GT(letterbox, 0u);
        EXPECT_LT(letterbox, slow.size());
        EXPECT_GT(typedOut, 0u);
    }
}

}  // namespace
