// Voice mixer: interpolation, loop positions, gain ramps, silence of unheard slots, and the
// conversion to 16-bit.
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/output.h"
#include "audio/voice.h"

namespace {

constexpr uint32_t unit = 0;  // a whole position: no fraction

// What a song's empty sample is to the mixer: no data, no length, no loop.
const SampleView emptyView{};

// A sample as the loader leaves it: `length` values and 8 more of guard room on the heap (so
// AddressSanitizer sees any read outside), with the loop guard value in place.
struct TestSample {
    std::vector<int16_t> values;
    SampleView sample{};
    TestSample(std::vector<int16_t> v, uint8_t loopType, int32_t loopStart, int32_t loopLength)
        : values(std::move(v)) {
        uint32_t length = static_cast<uint32_t>(values.size());
        values.resize(length + 8, 0);
        sample.data = values.data();
        sample.length = length;
        sample.loopType = loopType;
        sample.loopStart = loopType == LOOP_NONE ? 0 : loopStart;
        sample.loopLength = loopType == LOOP_NONE ? static_cast<int32_t>(length) : loopLength;
        int32_t end = sample.loopStart + sample.loopLength;
        if (loopType == LOOP_FORWARD) values[end] = values[sample.loopStart];
        if (loopType == LOOP_PINGPONG) values[end] = values[end - 1];
    }
};

std::vector<int16_t> ramp(int32_t n, int16_t scale) {
    std::vector<int16_t> v(n);
    for (int32_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(i * scale);
    return v;
}

class MixerTest : public ::testing::Test {
   protected:
    // A fresh pool for each test: every voice idle.
    VoicePool pool{};
    Voice* const voicePool = pool.voices;
    // A voice playing at full, settled gains (no ramp), left and right.
    Voice* settledVoice(int32_t slot, const SampleView* sample, int32_t stepInt, uint32_t stepFrac,
                        int32_t gain = 255) {
        Voice* v = &voicePool[slot];
        v->slot = slot;
        v->sample = sample;
        v->direction = 1;
        v->stepInt = stepInt;
        v->stepFrac = stepFrac;
        v->leftTarget = v->rightTarget = v->leftSeen = v->rightSeen = gain;
        v->leftGain = v->rightGain = static_cast<uint32_t>(gain) << 8;
        return v;
    }
    static void placeAt(Voice* v, int32_t whole, uint32_t fraction, int32_t direction = 1) {
        v->positionInt = whole;
        v->positionFrac = fraction;
        v->direction = direction;
    }
    std::vector<float> mix(int32_t frames) {
        std::vector<float> span(2 * frames, 0.0f);
        mixVoices(&pool, span.data(), frames);
        return span;
    }
};

TEST_F(MixerTest, UnloopedSampleEndsAfterItsLastValue) {
    TestSample s(ramp(10, 100), LOOP_NONE, 0, 0);
    Voice* v = settledVoice(0, &s.sample, 1, unit);
    std::vector<float> out = mix(16);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(out[2 * i], 100.0f * i) << i;
    for (int32_t i = 10; i < 16; ++i) EXPECT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_EQ(v->sample, nullptr);
    EXPECT_EQ(v->positionInt, 0);

    // At half speed: 20 frames, the last halfway between the last value and the 0 after it.
    settledVoice(0, &s.sample, 0, 0x80000000u);
    out = mix(24);
    EXPECT_EQ(out[2 * 1], 50.0f);
    EXPECT_EQ(out[2 * 18], 900.0f);
    EXPECT_EQ(out[2 * 19], 450.0f);
    EXPECT_EQ(out[2 * 20], 0.0f);
    EXPECT_EQ(v->sample, nullptr);
}

TEST_F(MixerTest, EmptySampleFallsIdleAtOnce) {
    Voice* v = settledVoice(5, &emptyView, 1, unit);
    std::vector<float> out = mix(8);
    EXPECT_EQ(v->sample, nullptr);
    for (float x : out) EXPECT_EQ(x, 0.0f);
}

struct LoopCase {
    const char* what;
    uint8_t loopType;
    int32_t loopStart, loopLength;
    int32_t startInt;
    uint32_t startFrac;
    int32_t startDirection;
    int32_t stepInt;
    uint32_t stepFrac;
    int32_t endInt;
    uint32_t endFrac;
    int32_t endDirection;
};

// Between the values 0 and 1 at full gain the mixed value is the interpolation fraction
// itself, so the span shows how positionFrac / 2^32 became a float: rounded once, to nearest.
// The first row holds positions whose top 31 bits end on a tie at float precision while the
// lowest bit lies above it (rounding the 31 bits would go to even, one unit low); the second
// holds small odd fractions, whose lowest bit a float keeps. Seven frames take both the
// four-frame loop and the single-frame loop.
TEST_F(MixerTest, InterpolationFractionIsRoundedOnce) {
    struct Case {
        uint32_t start;
        uint32_t step;
    };
    const Case cases[] = {{0x80000081u, 0x100u}, {1u, 2u}, {0x12345677u, 0x01010101u}, {0xFFFFFE7Fu, 0x20u}};
    for (const Case& c : cases) {
        SetUp();
        TestSample s({0, 1}, LOOP_NONE, 0, 0);
        Voice* v = settledVoice(0, &s.sample, 0, c.step);
        placeAt(v, 0, c.start);
        std::vector<float> out = mix(7);
        for (int32_t k = 0; k < 7; ++k) {
            uint32_t frac = c.start + static_cast<uint32_t>(k) * c.step;
            float expected = static_cast<float>(static_cast<double>(frac) / 4294967296.0);
            EXPECT_EQ(out[2 * k], expected) << std::hex << "fraction 0x" << frac;
            EXPECT_EQ(out[2 * k + 1], expected) << std::hex << "fraction 0x" << frac;
        }
    }
    // The tie case is audible: just above one half rounds up to 1, where exactly one half
    // would have rounded to the even 0.
    SetUp();
    TestSample s({0, 1}, LOOP_NONE, 0, 0);
    placeAt(settledVoice(0, &s.sample, 0, 0x100u), 0, 0x80000081u);
    std::vector<float> out = mix(1);
    EXPECT_EQ(out[0], 0.5f + 0x1p-24f);
    int16_t pcm[2];
    convertBlock(pcm, out.data(), 1);
    EXPECT_EQ(pcm[0], 1);
}

TEST_F(MixerTest, LoopsContinueAtTheRightPosition) {
    const LoopCase cases[] = {
        {"forward 150.25 -> 100.25", LOOP_FORWARD, 100, 50, 149, 0x40000000u, 1, 1, 0, 100, 0x40000000u, 1},
        {"forward, two loops at once", LOOP_FORWARD, 100, 5, 104, 0x80000000u, 1, 7, 0, 101, 0x80000000u, 1},
        {"forward loop from 0, step of many loops", LOOP_FORWARD, 0, 3, 2, 0, 1, 1000, 0x40000000u, 0,
         0x40000000u, 1},
        {"ping-pong end: 151.5 -> 148.5 - 2^-32", LOOP_PINGPONG, 100, 50, 149, 0x80000000u, 1, 2, 0, 148,
         0x7FFFFFFFu, 2},
        {"ping-pong start: 99.0 -> 101.0 - 2^-32", LOOP_PINGPONG, 100, 50, 100, 0x80000000u, 2, 1,
         0x80000000u, 100, 0xFFFFFFFFu, 1},
        // 259.5 mirrors at the end to 40.5, at the start to 159.5 and at the end again to
        // 140.5 (each mirror 2^-32 short, the two at the end and start cancelling out).
        {"ping-pong, three mirrors", LOOP_PINGPONG, 100, 50, 149, 0x80000000u, 1, 110, 0, 140, 0x7FFFFFFFu,
         2},
        // 1101.5 is 9 whole rounds (of 100) and 51.5 past the end: back to 98.5 and 101.5.
        {"ping-pong, step of many loops", LOOP_PINGPONG, 100, 50, 100, 0x80000000u, 1, 1001, 0, 101,
         0x80000000u, 1},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSample s(ramp(200, 1), c.loopType, c.loopStart, c.loopLength);
        Voice* v = settledVoice(0, &s.sample, c.stepInt, c.stepFrac);
        placeAt(v, c.startInt, c.startFrac, c.startDirection);
        mix(1);
        EXPECT_EQ(v->sample, &s.sample);
        EXPECT_EQ(v->positionInt, c.endInt);
        EXPECT_EQ(v->positionFrac, c.endFrac);
        EXPECT_EQ(v->direction, c.endDirection);
    }
}

TEST_F(MixerTest, LoopedVoiceStaysInsideItsLoopOverManyFrames) {
    // Steps from slow to many loops long; every position read must stay inside the data
    // (AddressSanitizer watches) and every stored position inside the loop.
    const uint32_t steps[][2] = {{0, 0x12345678u}, {1, 0x9ABCDEF0u}, {7, 3}, {300, 0x80000000u}};
    for (uint8_t type : {LOOP_FORWARD, LOOP_PINGPONG}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " step " << step[0]);
            TestSample s(ramp(64, 100), type, 0, 13);
            Voice* v = settledVoice(0, &s.sample, static_cast<int32_t>(step[0]), step[1]);
            for (int32_t call = 0; call < 50; ++call) {
                mix(97);
                ASSERT_EQ(v->sample, &s.sample);
                ASSERT_GE(v->positionInt, 0);
                ASSERT_LT(v->positionInt, 13);
            }
        }
    }
}

TEST_F(MixerTest, PingPongMirrorOnTheFirstValuePlaysTheFirstValue) {
    // The backward pass reaches exactly position 0; the mirror would put the next frame
    // 2^-32 before the data. It plays the first value instead, and never reads before it.
    TestSample s({1000, 2000, 3000, 4000}, LOOP_PINGPONG, 0, 4);
    Voice* v = settledVoice(0, &s.sample, 1, unit);
    placeAt(v, 2, 0, 2);
    std::vector<float> out = mix(8);
    const float expected[] = {3000, 2000, 1000, 2000, 3000, 4000, 4000, 4000};
    for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(out[2 * i], expected[i], 0.01f) << i;
    EXPECT_GE(v->positionInt, 0);
}

TEST_F(MixerTest, NewNoteFadesInOverTheRampLength) {
    TestSample s(std::vector<int16_t>(64, 10000), LOOP_FORWARD, 0, 64);
    Voice* v = settledVoice(0, &s.sample, 1, unit, 63);
    v->leftGain = v->rightGain = 0;  // as a trigger leaves it
    v->leftSeen = v->rightSeen = 0;
    std::vector<float> out = mix(300);
    const float full = 10000.0f * (63.0f / 255.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2 * 64], full / 2, full * 0.01f);
    EXPECT_LT(out[2 * 127], full);
    for (int32_t i = 128; i < 300; ++i) ASSERT_EQ(out[2 * i], full) << i;
    EXPECT_EQ(v->leftGain, 63u << 8);
    EXPECT_EQ(v->rampFrames, 0);
    // Linear in between.
    for (int32_t i = 1; i < 128; ++i) EXPECT_NEAR(out[2 * i] - out[2 * i - 2], full / 128, 0.01f) << i;
}

TEST_F(MixerTest, RampAcrossSeveralCallsMovesOnlyTheChangedSide) {
    TestSample s(std::vector<int16_t>(64, 10000), LOOP_FORWARD, 0, 64);
    Voice* v = settledVoice(0, &s.sample, 1, unit);
    v->leftTarget = v->leftSeen = 100;
    v->rightTarget = v->rightSeen = 50;
    v->leftGain = 100 << 8;
    v->rightGain = 50 << 8;
    v->leftTarget = 0;
    std::vector<float> out;
    for (int32_t frames : {50, 30, 1, 60, 59}) {  // the ramp ends inside the fourth call
        std::vector<float> part = mix(frames);
        out.insert(out.end(), part.begin(), part.end());
    }
    const float right = 10000.0f * (50.0f / 255.0f);
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(out[2 * i + 1], right) << i;
    const float start = 10000.0f * (100.0f / 255.0f);
    for (int32_t i = 0; i < 128; ++i) ASSERT_NEAR(out[2 * i], start * (128 - i) / 128, 0.1f) << i;
    for (int32_t i = 128; i < 200; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_EQ(v->leftGain, 0u);
    EXPECT_EQ(v->rightGain, 50u << 8);
}

TEST_F(MixerTest, TargetChangeInMidRampRestartsFromTheCurrentGain) {
    TestSample s(std::vector<int16_t>(64, 10000), LOOP_FORWARD, 0, 64);
    Voice* v = settledVoice(0, &s.sample, 1, unit, 0);
    v->leftTarget = 200;
    mix(64);  // halfway to 200
    EXPECT_NEAR(v->leftGain / 256.0, 100.0, 1.0);
    v->leftTarget = 0;
    std::vector<float> out = mix(200);
    // From about 100 down to 0 over a full ramp length.
    EXPECT_NEAR(out[0], 10000.0f * 100 / 255, 40.0f);
    EXPECT_GT(out[2 * 126], 0.0f);
    EXPECT_EQ(out[2 * 128], 0.0f);
}

TEST_F(MixerTest, OnlySlotsBelow64AreHeard) {
    TestSample s(std::vector<int16_t>(64, 10000), LOOP_FORWARD, 0, 64);
    settledVoice(64, &s.sample, 1, unit);
    settledVoice(200, &s.sample, 1, unit);
    settledVoice(255, &s.sample, 1, unit);
    for (float x : mix(100)) ASSERT_EQ(x, 0.0f);
    settledVoice(63, &s.sample, 1, unit);
    EXPECT_EQ(mix(1)[0], 10000.0f);
}

TEST_F(MixerTest, VoicesAddUp) {
    TestSample s(std::vector<int16_t>(64, 10000), LOOP_FORWARD, 0, 64);
    settledVoice(0, &s.sample, 1, unit);
    settledVoice(40, &s.sample, 1, unit);
    std::vector<float> out(4, 1.0f);  // the mixer adds to what the span holds
    mixVoices(&pool, out.data(), 2);
    EXPECT_EQ(out[0], 20001.0f);
    EXPECT_EQ(out[3], 20001.0f);
    mixVoices(&pool, out.data(), 0);
    mixVoices(&pool, out.data(), -5);
    EXPECT_EQ(out[0], 20001.0f);
}

TEST(ConvertBlock, RoundsToNearestEvenAndClips) {
    const float in[] = {1.5f, 2.5f, -0.5f, 32767.6f, -40000.0f, -1.5f, 0.49f, 40000.0f, -32768.4f, 3.5f};
    const int16_t expected[] = {2, 2, 0, 32767, -32768, -2, 0, 32767, -32768, 4};
    int16_t out[10] = {};
    convertBlock(out, in, 5);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], expected[i]) << in[i];
}

TEST(ConvertBlock, NothingForNullOrNoFrames) {
    const float in[2] = {100.0f, 100.0f};
    int16_t out[2] = {7, 7};
    convertBlock(out, in, 0);
    convertBlock(out, nullptr, 1);
    convertBlock(nullptr, in, 1);
    convertBlock(out, in, -1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
}

}  // namespace
