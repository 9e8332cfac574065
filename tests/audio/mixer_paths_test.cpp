// The mixer's paths against its plain per-frame loops (the same source built with
// QV_MIXER_PLAIN, under the names plainMixVoices and plainConvertBlock): over many voices with
// random samples, loops, steps, positions and gain ramps, mixed in spans of random length,
// every path the machine runs (plain, SSE2, AVX2; each test sets mixerPath in turn) must
// leave the same floats, the same 16-bit samples and the same voice states, to the bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voice.h"

void plainMixVoices(VoicePool* pool, float* span, int32_t frames);
void plainConvertBlock(int16_t* pcm, const float* span, int32_t frames);

namespace {

struct RandomSample {
    std::vector<int16_t> values;
    SampleView sample{};
};

// A sample as the loader leaves it (guard room and loop guard value), of any loop type.
void makeSample(RandomSample* r, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> value(-32768, 32767);
    uint32_t length = std::uniform_int_distribution<uint32_t>(1, 3000)(rng);
    if (rng() % 8 == 0) length = 1 + rng() % 4;  // very short samples and loops
    r->values.resize(length + 8, 0);
    for (uint32_t i = 0; i < length; ++i) r->values[i] = static_cast<int16_t>(value(rng));
    SampleView& s = r->sample;
    s.data = r->values.data();
    s.length = length;
    const uint8_t types[] = {LOOP_NONE, LOOP_FORWARD, LOOP_PINGPONG};
    s.loopType = types[rng() % 3];
    if (s.loopType == LOOP_NONE) {
        s.loopStart = 0;
        s.loopLength = static_cast<int32_t>(length);
    } else {
        s.loopStart = static_cast<int32_t>(rng() % length);
        s.loopLength = 1 + static_cast<int32_t>(rng() % (length - static_cast<uint32_t>(s.loopStart)));
        int32_t end = s.loopStart + s.loopLength;
        r->values[static_cast<size_t>(end)] = s.loopType == LOOP_FORWARD
                                                  ? r->values[static_cast<size_t>(s.loopStart)]
                                                  : r->values[static_cast<size_t>(end - 1)];
    }
}

void makeVoice(Voice* v, const SampleView* sample, std::mt19937& rng) {
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    v->sample = sample;
    // Steps from far below one sample a frame to several samples a frame.
    double step = std::uniform_real_distribution<double>(-8.0, 3.0)(rng);
    uint64_t fixed = static_cast<uint64_t>(std::exp2(step) * 4294967296.0);
    if (rng() % 10 == 0) fixed = static_cast<uint64_t>(1 + rng() % 4) << 32;  // whole steps
    v->stepInt = static_cast<int32_t>(fixed >> 32);
    v->stepFrac = static_cast<uint32_t>(fixed);
    int32_t loopEnd = sample->loopStart + sample->loopLength;
    v->direction = sample->loopType == LOOP_PINGPONG && rng() % 2 ? 2 : 1;
    v->positionInt = static_cast<int32_t>(rng() % static_cast<uint32_t>(loopEnd));
    if (v->direction == 2 && v->positionInt < sample->loopStart) v->positionInt = sample->loopStart;
    v->positionFrac = static_cast<uint32_t>(rng());
    v->leftTarget = static_cast<int32_t>(rng() % 128);
    v->rightTarget = static_cast<int32_t>(rng() % 128);
    switch (rng() % 3) {
        case 0:  // settled at the targets
            v->leftSeen = v->leftTarget;
            v->rightSeen = v->rightTarget;
            v->leftGain = static_cast<uint32_t>(v->leftTarget) << 8;
            v->rightGain = static_cast<uint32_t>(v->rightTarget) << 8;
            break;
        case 1:  // a new note: fades in
            break;
        default:  // silent, running on until its sample ends
            v->leftTarget = v->rightTarget = v->leftSeen = v->rightSeen = 0;
            break;
    }
}

// Field by field (a whole-record compare would see the padding after `panning`), floats by
// their bits.
bool sameVoice(const Voice& x, const Voice& y) {
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    return x.slot == y.slot && x.volume == y.volume && x.panning == y.panning && x.sample == y.sample &&
           x.leftTarget == y.leftTarget && x.rightTarget == y.rightTarget && x.positionInt == y.positionInt &&
           x.positionFrac == y.positionFrac && x.stepFrac == y.stepFrac && x.stepInt == y.stepInt &&
           x.direction == y.direction && x.leftSeen == y.leftSeen && x.rightSeen == y.rightSeen &&
           x.leftGain == y.leftGain && x.rightGain == y.rightGain &&
           bits(x.leftRampStep) == bits(y.leftRampStep) && bits(x.rightRampStep) == bits(y.rightRampStep) &&
           x.rampFrames == y.rampFrames;
}

// Every path up to the widest this machine runs.
std::vector<MixerPath> runnablePaths() {
    std::vector<MixerPath> paths;
    for (MixerPath path : {MixerPath::plain, MixerPath::sse2, MixerPath::avx2})
        if (static_cast<uint8_t>(path) <= static_cast<uint8_t>(widestMixerPath())) paths.push_back(path);
    return paths;
}

const char* pathName(MixerPath path) {
    return path == MixerPath::plain ? "plain" : path == MixerPath::sse2 ? "SSE2" : "AVX2";
}

class MixerPaths : public ::testing::Test {
   protected:
    void SetUp() override {
        // Said in the log, so that a machine without the wider paths shows.
        std::printf("mixer paths tested here: up to %s\n", pathName(widestMixerPath()));
    }
    void TearDown() override { mixerPath = widestMixerPath(); }
    // The voices both paths mix, one record for the test.
    VoicePool pool{};
    Voice* const voicePool = pool.voices;
};

TEST_F(MixerPaths, FastLoopsEqualThePlainOnesToTheBit) {
    std::mt19937 rng(20261213);
    for (int32_t round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<RandomSample> samples(64);
        std::memset(static_cast<void*>(&pool), 0, sizeof pool);
        int32_t voices = 1 + static_cast<int32_t>(rng() % 64);
        for (int32_t i = 0; i < voices; ++i) {
            makeSample(&samples[static_cast<size_t>(i)], rng);
            int32_t slot = static_cast<int32_t>(rng() % mixedVoices);
            makeVoice(&voicePool[slot], &samples[static_cast<size_t>(i)].sample, rng);
            voicePool[slot].slot = slot;
        }
        std::vector<Voice> start(voicePool, voicePool + voicePoolSize);
        // The same spans through both paths; a target change between spans now and then.
        std::vector<int32_t> lengths;
        for (int32_t k = 0; k < 6; ++k) lengths.push_back(1 + static_cast<int32_t>(rng() % 900));
        std::vector<uint32_t> changes;
        for (int32_t k = 0; k < 6; ++k) changes.push_back(static_cast<uint32_t>(rng()));

        auto run = [&](void (*mix)(VoicePool*, float*, int32_t),
                       void (*convert)(int16_t*, const float*, int32_t), std::vector<float>* floats,
                       std::vector<int16_t>* pcm) {
            std::copy(start.begin(), start.end(), voicePool);
            for (size_t k = 0; k < lengths.size(); ++k) {
                std::vector<float> span(2 * static_cast<size_t>(lengths[k]), 0.0f);
                mix(&pool, span.data(), lengths[k]);
                std::vector<int16_t> out(span.size());
                convert(out.data(), span.data(), lengths[k]);
                floats->insert(floats->end(), span.begin(), span.end());
                pcm->insert(pcm->end(), out.begin(), out.end());
                Voice& v = voicePool[changes[k] % mixedVoices];
                if (v.sample && changes[k] & 0x100)
                    v.leftTarget = static_cast<int32_t>((changes[k] >> 9) % 128);
            }
        };
        std::vector<float> plainFloats;
        std::vector<int16_t> plainPcm;
        run(plainMixVoices, plainConvertBlock, &plainFloats, &plainPcm);
        std::vector<Voice> plainEnd(voicePool, voicePool + voicePoolSize);
        for (MixerPath path : runnablePaths()) {
            SCOPED_TRACE(pathName(path));
            mixerPath = path;
            std::vector<float> fastFloats;
            std::vector<int16_t> fastPcm;
            run(mixVoices, convertBlock, &fastFloats, &fastPcm);
            ASSERT_EQ(fastFloats.size(), plainFloats.size());
            for (size_t i = 0; i < fastFloats.size(); ++i)
                ASSERT_EQ(std::memcmp(&fastFloats[i], &plainFloats[i], sizeof(float)), 0)
                    << "float " << i << ": " << fastFloats[i] << " vs " << plainFloats[i];
            ASSERT_TRUE(fastPcm == plainPcm);
            for (int32_t slot = 0; slot < voicePoolSize; ++slot)
                ASSERT_EQ(std::memcmp(&plainEnd[static_cast<size_t>(slot)], &voicePool[slot], sizeof(Voice)),
                          0)
                    << "voice " << slot;
        }
    }
}

// A silent voice is moved through its loop in one go rather than piece by piece. Whole and
// half steps from whole and half positions land exactly on loop points, where the two mirrors
// of a ping-pong loop leave different states and a loop at 0 is clamped: random positions
// never hit those. Every loop type, loops at 0 and further in, of 1 to 5 values, both
// directions, each span length; the voice must end every span as the plain path leaves it.
TEST_F(MixerPaths, SilentVoicesEndWhereThePlainPathPutsThem) {
    std::vector<int16_t> values(32, 0);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(1000 * (i + 1));
    const uint8_t types[] = {LOOP_NONE, LOOP_FORWARD, LOOP_PINGPONG};
    const uint64_t half = uint64_t{1} << 31;
    const uint64_t steps[] = {half, 2 * half, 3 * half, 4 * half, 14 * half, half + 1, 2 * half - 1};
    const int32_t spans[] = {1, 2, 3, 7, 64};
    int32_t cases = 0;
    for (uint8_t type : types)
        for (int32_t loopStart : {0, 3})
            for (int32_t loopLength : {1, 2, 5})
                for (uint64_t step : steps)
                    for (int32_t direction : {1, 2})
                        for (uint64_t start = 0; start <= 2 * static_cast<uint64_t>(loopStart + loopLength);
                             ++start) {
                            if (direction == 2 && type != LOOP_PINGPONG) continue;
                            SampleView sample{};
                            sample.data = values.data();
                            sample.loopType = type;
                            sample.loopStart = type == LOOP_NONE ? 0 : loopStart;
                            sample.loopLength = type == LOOP_NONE ? loopStart + loopLength : loopLength;
                            sample.length = static_cast<uint32_t>(loopStart + loopLength + 2);
                            Voice voice{};
                            voice.sample = &sample;
                            voice.direction = direction;
                            voice.stepInt = static_cast<int32_t>(step >> 32);
                            voice.stepFrac = static_cast<uint32_t>(step);
                            uint64_t position = start * half;
                            voice.positionInt = static_cast<int32_t>(position >> 32);
                            voice.positionFrac = static_cast<uint32_t>(position);
                            Voice fast = voice;
                            Voice plain = voice;
                            for (int32_t frames : spans) {
                                std::vector<float> span(2 * static_cast<size_t>(frames), 0.0f);
                                std::memset(static_cast<void*>(&pool), 0, sizeof pool);
                                voicePool[0] = fast;
                                mixVoices(&pool, span.data(), frames);
                                fast = voicePool[0];
                                voicePool[0] = plain;
                                plainMixVoices(&pool, span.data(), frames);
                                plain = voicePool[0];
                                ASSERT_TRUE(sameVoice(fast, plain))
                                    << "loop type " << int{type} << " at " << loopStart << " of "
                                    << loopLength << ", step " << step << ", direction " << direction
                                    << ", from " << position << ", after a span of " << frames
                                    << ": position " << fast.positionInt << "+" << fast.positionFrac
                                    << " direction " << fast.direction << " against " << plain.positionInt
                                    << "+" << plain.positionFrac << " direction " << plain.direction;
                                for (float x : span) ASSERT_EQ(x, 0.0f);
                            }
                            ++cases;
                        }
    EXPECT_GT(cases, 1000);
}

TEST_F(MixerPaths, ConversionsAgreeOnEveryKindOfValue) {
    std::mt19937 rng(7);
    std::vector<float> span = {0.5f,     1.5f,      2.5f,      -0.5f, -1.5f, 32767.5f,
                               32767.6f, -32768.5f, -40000.0f, 1e30f, -1e30f};
    std::uniform_real_distribution<float> wide(-70000.0f, 70000.0f);
    while (span.size() % 2 || span.size() < 4000)
        span.push_back(rng() % 4 ? wide(rng) : std::round(wide(rng)) + 0.5f);
    int32_t frames = static_cast<int32_t>(span.size() / 2);
    std::vector<int16_t> plain(span.size());
    plainConvertBlock(plain.data(), span.data(), frames);
    for (MixerPath path : runnablePaths()) {
        mixerPath = path;
        std::vector<int16_t> fast(span.size());
        convertBlock(fast.data(), span.data(), frames);
        EXPECT_TRUE(fast == plain) << pathName(path);
    }
}

}  // namespace
