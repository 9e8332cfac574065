// Speed of mixVoices: frames per second for a few voice counts and loop kinds, with and
// without gain ramps. Figures, not pass/fail: run by hand (bench/README in the report).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voice.h"

namespace {

// At mixRate, one tick at 125 BPM lasts 2.5 / 125 = 0.02 s, and 44100 × 0.02 = 882 frames.
constexpr int32_t frames = 882;  // one tick at 125 BPM, the usual piece

// Every benchmark reuses this one pool, and setUpVoices clears all of it before each run.
VoicePool pool;
Voice* const voicePool = pool.voices;

struct BenchSample {
    std::vector<int16_t> values;
    SampleView sample{};
    // The 8 extra values keep the guard value after the loop end inside the vector; for LOOP_NONE
    // that guard is values[length], left at 0.
    BenchSample(uint8_t loopType, int32_t length) : values(length + 8) {
        for (int32_t i = 0; i < length; ++i)
            values[i] = static_cast<int16_t>(12000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31));
        sample.data = values.data();
        sample.length = static_cast<uint32_t>(length);
        sample.loopType = loopType;
        // Looped samples loop over their middle half: for 20000 values the loop starts at 5000 and
        // is 10000 long, so the guard at 15000 copies values[5000] (forward) or values[14999]
        // (ping-pong).
        sample.loopStart = loopType == LOOP_NONE ? 0 : length / 4;
        sample.loopLength = loopType == LOOP_NONE ? length : length / 2;
        int32_t end = sample.loopStart + sample.loopLength;
        if (loopType == LOOP_FORWARD) values[end] = values[sample.loopStart];
        if (loopType == LOOP_PINGPONG) values[end] = values[end - 1];
    }
};

void setUpVoices(const SampleView* sample, int32_t count, bool ramping) {
    // Voices at and beyond `count` stay idle (null sample), so only the first `count` are mixed.
    std::memset(static_cast<void*>(&pool), 0, sizeof pool);
    for (int32_t i = 0; i < count; ++i) {
        Voice& v = voicePool[i];
        v.slot = i;
        v.sample = sample;
        v.direction = 1;
        v.stepInt = 0;
        // 814485521 / 2^32 ≈ 0.1896 frames of sample per output frame, about 8363 / 44100.
        v.stepFrac = 814485521u + static_cast<uint32_t>(i) * 97000000u;  // around 8363 Hz and up
        // Without ramping, the gains start at their targets in 8.8 (90 << 8 = 23040); with ramping
        // they start at 0 and must climb.
        v.leftTarget = v.leftSeen = 90;
        v.rightTarget = v.rightSeen = 40;
        v.leftGain = ramping ? 0 : 90 << 8;
        v.rightGain = ramping ? 0 : 40 << 8;
    }
}

void mixLooped(benchmark::State& state, uint8_t loopType) {
    BenchSample s(loopType, 20000);
    int32_t count = static_cast<int32_t>(state.range(0));
    setUpVoices(&s.sample, count, false);
    alignas(16) static float span[2 * frames];
    for (auto _ : state) {
        // Cleared every pass, as outputFillBlock clears a block before the fill mixes into it.
        std::memset(span, 0, sizeof span);
        mixVoices(&pool, span, frames);
        benchmark::DoNotOptimize(span);
    }
    state.SetItemsProcessed(state.iterations() * frames * count);  // voice-frames
    // Each iteration is 882 / 44100 = 0.02 s of sound, so this rate reads as how many times faster
    // than real time the mixing runs.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / mixRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MixForwardLoop(benchmark::State& state) {
    mixLooped(state, LOOP_FORWARD);
}
void BM_MixPingPongLoop(benchmark::State& state) {
    mixLooped(state, LOOP_PINGPONG);
}
BENCHMARK(BM_MixForwardLoop)->Arg(1)->Arg(8)->Arg(32)->Arg(64);
BENCHMARK(BM_MixPingPongLoop)->Arg(8)->Arg(64);

// Every piece ramps: a target changes on every call, as with a fast volume slide.
void BM_MixRamping(benchmark::State& state) {
    BenchSample s(LOOP_FORWARD, 20000);
    int32_t count = static_cast<int32_t>(state.range(0));
    setUpVoices(&s.sample, count, true);
    alignas(16) static float span[2 * frames];
    int32_t flip = 0;
    for (auto _ : state) {
        flip ^= 1;
        // Alternating between 120 and 30 changes the target on every call, so every call sees a
        // new target.
        for (int32_t i = 0; i < count; ++i) voicePool[i].leftTarget = flip ? 120 : 30;
        std::memset(span, 0, sizeof span);
        mixVoices(&pool, span, frames);
        benchmark::DoNotOptimize(span);
    }
    state.SetItemsProcessed(state.iterations() * frames * count);
}
BENCHMARK(BM_MixRamping)->Arg(8);

void BM_ConvertBlock(benchmark::State& state) {
    // 884 is blockFrames (882 rounded up to a multiple of 4); an amplitude of 40000 lets the
    // conversion meet values beyond the 16-bit range.
    std::vector<float> span(2 * 884);
    for (size_t i = 0; i < span.size(); ++i) span[i] = 40000.0f * std::sin(static_cast<float>(i) * 0.01f);
    std::vector<int16_t> pcm(2 * 884);
    for (auto _ : state) {
        convertBlock(pcm.data(), span.data(), 884);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations() * 884);
}
BENCHMARK(BM_ConvertBlock);

}  // namespace

BENCHMARK_MAIN();
