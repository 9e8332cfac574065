// The voice mixer and the float-to-16-bit conversion.
//
// A voice's share of a span is cut into pieces that end where something happens: the
// position reaches a loop point or the end of the sample, or a gain ramp ends. The length of
// each piece is worked out before it is rendered, so the inner loops count frames and
// nothing else.
#include "audio/mixer.h"

#include <cmath>
#include <cstring>

// The vector loops are the plain per-frame loops done several frames at a time with the
// same single-precision operations, so they give the same sums to the bit. QV_MIXER_PLAIN
// builds the plain loops alone: the reference the fast ones are compared against.
#if defined(__SSE2__) && !defined(QV_MIXER_PLAIN)
#define QV_MIXER_SSE2 1
#include <emmintrin.h>
#endif
// Eight frames a pass where the processor has AVX2 (chosen when the program runs; the build
// itself targets plain x86-64). Only AVX2 is asked for, not FMA, so no multiply and add are
// fused into one rounding.
#if defined(QV_MIXER_SSE2) && defined(__x86_64__) && defined(__GNUC__)
#define QV_MIXER_AVX2 1
#include <immintrin.h>
#endif

#include "audio/output.h"
#include "audio/voice.h"

namespace {

// 2^-32: scaling by a power of two is exact in single precision.
constexpr float fractionScale = 1.0f / 4294967296.0f;

// Positions and steps as one signed 64-bit number in units of 2^-32 sample.
int64_t joinPosition(int32_t whole, uint32_t fraction) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(whole)) << 32) | fraction);
}

// The interpolation fraction, positionFrac / 2^32, rounded to single precision once. A
// float keeps 24 of the 32 bits; converting only the top 31 of them and then rounding that
// again can land one unit away from the nearest float (the dropped bit would have tipped a
// tie), so the whole 32-bit value is converted (through 64 bits, one instruction).
inline float fraction(int64_t position) {
    return static_cast<float>(static_cast<int64_t>(static_cast<uint32_t>(position))) * fractionScale;
}

inline float interpolate(const int16_t* data, int64_t position) {
    int64_t i = position >> 32;
    float f = fraction(position);
    float a = static_cast<float>(data[i]);
    return a + f * static_cast<float>(data[i + 1] - data[i]);
}

// Gains for mixFrames: one left/right pair for every frame of the call (Constant), or a pair
// per frame, left first (PerFrame, during a ramp).
enum class Gains { Constant, PerFrame };

#if defined(QV_MIXER_SSE2)
// The loops that take W frames a pass are written once, in the compiler's own vector types:
// the SSE2 caller (W = 4) and the AVX2 caller (W = 8) below each turn them into their own
// instructions. Everything here is inlined into those callers, so no vector crosses a call
// and the calling convention for vector arguments (the warning below) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
#define QV_WIDE __attribute__((always_inline)) inline

// 2^-16, exact like 2^-32: the scale of a fraction's upper 16-bit half.
constexpr float upperHalfScale = 1.0f / 65536.0f;

// data[i] and data[i + 1] at a position as one 32-bit value, data[i] in the low half (the
// samples are little-endian 16-bit values one after the other).
inline int32_t valuePair(const int16_t* data, int64_t position) {
    int32_t pair;
    std::memcpy(&pair, data + (position >> 32), sizeof pair);
    return pair;
}

template <int W>
struct Lanes {
    typedef int32_t Ints __attribute__((vector_size(4 * W)));
    typedef uint32_t Bits __attribute__((vector_size(4 * W)));
    typedef float Floats __attribute__((vector_size(4 * W)));
};

template <typename To, typename From>
QV_WIDE To sameBits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

template <int W>
QV_WIDE typename Lanes<W>::Floats loadFloats(const float* from) {
    typename Lanes<W>::Floats v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// W frames from their values data[i] (`first`) and data[i + 1] (`next`) and the low 32 bits
// of their positions: interpolated, times the gains, added into o[0 .. 2W - 1]. The same
// single-precision operations in the same order as the plain loop, so the same sums to the
// bit: the fraction's two 16-bit halves convert and scale exactly and their sum is the one
// rounding, as in fraction().
template <int W, Gains G>
QV_WIDE void addFrames(const typename Lanes<W>::Ints& first, const typename Lanes<W>::Ints& next,
                       const typename Lanes<W>::Bits& fractions, float* o, const float* g,
                       const typename Lanes<W>::Floats& constantGains) {
    using Ints = typename Lanes<W>::Ints;
    using Floats = typename Lanes<W>::Floats;
    const Floats a = __builtin_convertvector(first, Floats);
    const Floats diff = __builtin_convertvector(next - first, Floats);
    const Floats high = __builtin_convertvector(sameBits<Ints>(fractions >> 16), Floats) * upperHalfScale;
    const Floats low = __builtin_convertvector(sameBits<Ints>(fractions & 0xFFFF), Floats) * fractionScale;
    const Floats f = high + low;
    const Floats s = a + f * diff;
    // Each value doubled into left and right, in frame order: the first half of the frames,
    // then the second. (The shuffle with constant indices is the one both g++ and clang know.)
    Floats firstHalf, secondHalf;
    if constexpr (W == 4) {
        firstHalf = __builtin_shufflevector(s, s, 0, 0, 1, 1);
        secondHalf = __builtin_shufflevector(s, s, 2, 2, 3, 3);
    } else {
        static_assert(W == 8);
        firstHalf = __builtin_shufflevector(s, s, 0, 0, 1, 1, 2, 2, 3, 3);
        secondHalf = __builtin_shufflevector(s, s, 4, 4, 5, 5, 6, 6, 7, 7);
    }
    Floats firstGains = constantGains;
    Floats secondGains = constantGains;
    if constexpr (G == Gains::PerFrame) {
        firstGains = loadFloats<W>(g);
        secondGains = loadFloats<W>(g + W);
    }
    const Floats firstOut = loadFloats<W>(o) + firstHalf * firstGains;
    const Floats secondOut = loadFloats<W>(o + W) + secondHalf * secondGains;
    std::memcpy(o, &firstOut, sizeof firstOut);
    std::memcpy(o + W, &secondOut, sizeof secondOut);
}

// W frames a pass at any step: the positions are scalar and each frame's pair of neighbouring
// values is read in one load; the fractions (the low 32 bits of the positions) move on in a
// vector of their own, wrapping as the low halves of the 64-bit sums do. The frames short of
// a whole pass are left to the caller.
template <int W, Gains G>
QV_WIDE void mixPairwise(const int16_t* data, int64_t* position, int64_t delta, float** out, int32_t* n,
                         const float** gainPairs) {
    using Ints = typename Lanes<W>::Ints;
    using Bits = typename Lanes<W>::Bits;
    using Floats = typename Lanes<W>::Floats;
    int64_t p = *position;
    float* o = *out;
    const float* g = *gainPairs;
    int32_t frames = *n;
    Floats constantGains;
    Bits fractions;
    for (int32_t k = 0; k < W; ++k) {
        constantGains[k] = g[k & 1];
        fractions[k] = static_cast<uint32_t>(p + k * delta);
    }
    const uint32_t fractionStep = static_cast<uint32_t>(W * delta);
    for (; frames >= W; frames -= W, o += 2 * W) {
        Bits pairs;
        for (int32_t k = 0; k < W; ++k) pairs[k] = static_cast<uint32_t>(valuePair(data, p + k * delta));
        p += W * delta;
        const Ints first = sameBits<Ints>(pairs << 16) >> 16;  // data[i], sign-extended
        const Ints next = sameBits<Ints>(pairs) >> 16;         // data[i + 1]
        addFrames<W, G>(first, next, fractions, o, g, constantGains);
        fractions += fractionStep;
        if constexpr (G == Gains::PerFrame) g += 2 * W;
    }
    *position = p;
    *out = o;
    *n = frames;
    *gainPairs = g;
}
#endif

#if defined(QV_MIXER_AVX2)
// Eight frames a pass; the frames it leaves (fewer than eight) are the caller's.
template <Gains G>
__attribute__((target("avx2"))) void mixFramesAvx2(const int16_t* data, int64_t* position, int64_t delta,
                                                   float** out, int32_t* n, const float** gainPairs) {
    int64_t p = *position;
    float* o = *out;
    const float* g = *gainPairs;
    int32_t frames = *n;
    const __m256 constantGains = _mm256_setr_ps(g[0], g[1], g[0], g[1], g[0], g[1], g[0], g[1]);
    const int32_t gainStep = G == Gains::PerFrame ? 16 : 0;
    if (delta > -(int64_t{1} << 32) && delta < (int64_t{1} << 32)) {
        // Less than a sample a frame: the eight frames read within nine neighbouring values,
        // so two loads of eight values and a shuffle by each frame's offset from the lowest
        // one take the place of eight separate reads. The positions of frames 0, 1, 4, 5 and
        // 2, 3, 6, 7 are kept in two vectors of 64-bit lanes, whose halves are picked apart
        // into whole parts and fractions in frame order. The loads may read up to seven values
        // past the last one the frames need, which the sample's spare values after its end
        // cover.
        __m256i positions0145 = _mm256_setr_epi64x(p, p + delta, p + 4 * delta, p + 5 * delta);
        __m256i positions2367 =
            _mm256_setr_epi64x(p + 2 * delta, p + 3 * delta, p + 6 * delta, p + 7 * delta);
        const __m256i positionStep = _mm256_set1_epi64x(8 * delta);
        const int64_t lowestFrame = delta < 0 ? 7 * delta : 0;
        for (; frames >= 8; frames -= 8, o += 16, g += gainStep) {
            int64_t base = (p + lowestFrame) >> 32;
            __m256 a = _mm256_castsi256_ps(positions0145);
            __m256 b = _mm256_castsi256_ps(positions2367);
            __m256i whole = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            __m256i fractions = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            __m256i offsets = _mm256_sub_epi32(whole, _mm256_set1_epi32(static_cast<int32_t>(base)));
            __m256i values =
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base)));
            __m256i after =
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + 1)));
            __m256i first = _mm256_permutevar8x32_epi32(values, offsets);
            __m256i next = _mm256_permutevar8x32_epi32(after, offsets);
            // Bit casts in place, not calls: a function outside this one's instruction set
            // may not hand back a wide vector.
            addFrames<8, G>(__builtin_bit_cast(Lanes<8>::Ints, first),
                            __builtin_bit_cast(Lanes<8>::Ints, next),
                            __builtin_bit_cast(Lanes<8>::Bits, fractions), o, g,
                            __builtin_bit_cast(Lanes<8>::Floats, constantGains));
            positions0145 = _mm256_add_epi64(positions0145, positionStep);
            positions2367 = _mm256_add_epi64(positions2367, positionStep);
            p += 8 * delta;
        }
        *position = p;
        *out = o;
        *n = frames;
        *gainPairs = g;
    } else {
        mixPairwise<8, G>(data, position, delta, out, n, gainPairs);
    }
}

#endif

}  // namespace

// The reference build (plain loops only) leaves the path to the build it is compared with.
#if !defined(QV_MIXER_PLAIN)
MixerPath widestMixerPath() {
#if defined(QV_MIXER_AVX2)
    // The detection must run first: this may be called by an initialiser that runs before
    // the runtime's own.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return MixerPath::avx2;
#endif
#if defined(QV_MIXER_SSE2)
    return MixerPath::sse2;
#else
    return MixerPath::plain;
#endif
}

MixerPath mixerPath = widestMixerPath();
#endif

namespace {

#if defined(QV_MIXER_SSE2)
inline bool pathTakes(MixerPath path) {
    return static_cast<uint8_t>(mixerPath) >= static_cast<uint8_t>(path);
}
#endif

// n frames of interpolated values times the gains into `out`; `delta` is the step, negative
// going backward.
template <Gains G>
void mixFrames(const int16_t* data, int64_t* position, int64_t delta, float* out, int32_t n,
               const float* gainPairs) {
#if defined(QV_MIXER_AVX2)
    if (mixerPath == MixerPath::avx2 && n >= 8) mixFramesAvx2<G>(data, position, delta, &out, &n, &gainPairs);
#endif
#if defined(QV_MIXER_SSE2)
    if (pathTakes(MixerPath::sse2)) mixPairwise<4, G>(data, position, delta, &out, &n, &gainPairs);
#endif
    int64_t p = *position;
    const float* g = gainPairs;
    for (; n > 0; --n, out += 2) {
        float s = interpolate(data, p);
        p += delta;
        out[0] += s * g[0];
        out[1] += s * g[1];
        if constexpr (G == Gains::PerFrame) g += 2;
    }
    *position = p;
}

// Constant gains.
void mixConstant(const int16_t* data, int64_t* position, int64_t delta, float* out, int32_t n, float left,
                 float right) {
    const float gains[2] = {left, right};
    mixFrames<Gains::Constant>(data, position, delta, out, n, gains);
}

// Gains moving by a fixed step per frame; the first frame uses the starting gains.
void mixRamp(const int16_t* data, int64_t* position, int64_t delta, float* out, int32_t n, float* left,
             float* right, float leftStep, float rightStep) {
    float gl = *left;
    float gr = *right;
#if defined(QV_MIXER_SSE2)
    // The gains of each frame are a running sum, rounded frame by frame: worked out first,
    // in order, and then applied by the loops that take several frames a pass.
    constexpr int32_t chunk = 256;
    float gains[2 * chunk];
    // The plain path ramps frame by frame below.
    while (pathTakes(MixerPath::sse2) && n > 0) {
        int32_t m = n < chunk ? n : chunk;
        for (int32_t k = 0; k < m; ++k) {
            gains[2 * k] = gl;
            gains[2 * k + 1] = gr;
            gl += leftStep;
            gr += rightStep;
        }
        mixFrames<Gains::PerFrame>(data, position, delta, out, m, gains);
        out += 2 * m;
        n -= m;
    }
#endif
    int64_t p = *position;
    for (; n > 0; --n, out += 2) {
        float s = interpolate(data, p);
        p += delta;
        out[0] += s * gl;
        out[1] += s * gr;
        gl += leftStep;
        gr += rightStep;
    }
    *position = p;
    *left = gl;
    *right = gr;
}

// A target that differs from the gain in use (or changed during a ramp) starts a ramp of
// rampLength frames from the current gains, whatever the size of the change.
void startRampIfNeeded(Voice* v) {
    if (v->rampFrames != 0 && v->leftTarget == v->leftSeen && v->rightTarget == v->rightSeen) return;
    v->leftSeen = v->leftTarget;
    v->rightSeen = v->rightTarget;
    int32_t dl = v->leftTarget - static_cast<int32_t>(v->leftGain >> 8);
    int32_t dr = v->rightTarget - static_cast<int32_t>(v->rightGain >> 8);
    v->leftRampStep = dl ? static_cast<float>(dl) * (1.0f / 255.0f) * inverseRampLength : 0.0f;
    v->rightRampStep = dr ? static_cast<float>(dr) * (1.0f / 255.0f) * inverseRampLength : 0.0f;
    v->rampFrames = (dl || dr) ? rampLength : 0;
}

uint32_t gainFromFactor(float g) {
    long gain = std::lround(g * 255.0f * 256.0f);
    return gain < 0 ? 0 : static_cast<uint32_t>(gain);
}

// Frames until a position `distance` (2^-32 units, not negative) away is reached or passed.
int64_t framesToReach(int64_t distance, int64_t step) {
    if (step <= 0) return distance == 0 ? 0 : INT64_MAX;
    return distance / step + (distance % step != 0);
}

// The position has reached or passed the loop end of a forward loop: go back into the loop.
// Subtracting the loop length until the position is below the end gives the same result,
// but that loop can run for a very long time when a subtraction goes below zero (then the
// unsigned compare sees a huge value); compute it directly instead.
void wrapForward(int64_t* position, int64_t loopStart, int64_t loopEnd) {
    int64_t whole = *position >> 32;
    int64_t fraction = *position & 0xFFFFFFFF;
    int64_t length = loopEnd - loopStart;
    whole = loopStart + (whole - loopEnd) % length;
    *position = (whole << 32) | fraction;
}

// The position has reached the loop start going backward or the loop end going forward:
// mirror it there and turn round. A mirror reflects about a point 2^-32 before the loop
// point, and a mirrored position beyond the other end of the loop is mirrored there too.
void bouncePingPong(Voice* v, int64_t* position, int64_t loopStart, int64_t loopEnd) {
    const int64_t a = loopStart << 32;
    const int64_t b = loopEnd << 32;
    bool atStart = v->direction == 2;
    // Two mirrors are one shift by twice the loop length: a step many loops long skips those
    // whole rounds at once and leaves at most three mirrors.
    const uint64_t round = static_cast<uint64_t>(loopEnd - loopStart) << 33;
    uint64_t beyond = atStart ? static_cast<uint64_t>(a - *position) : static_cast<uint64_t>(*position - b);
    beyond %= round;
    int64_t p = atStart ? a - static_cast<int64_t>(beyond) : b + static_cast<int64_t>(beyond);
    for (;;) {
        if (atStart) {
            p = a + (a - p) - 1;
            v->direction = 1;
            if ((p >> 32) < loopEnd) break;
        } else {
            p = b - (p - b) - 1;
            v->direction = 2;
            if ((p >> 32) >= loopStart) break;
        }
        atStart = !atStart;
    }
    // A mirror that lands exactly on the loop start leaves the position 2^-32 before it, and
    // the next frame interpolates from the value before the loop start. For a loop that
    // starts at the sample's first value there is no such value: start on the first value
    // itself, which is what that frame would have played.
    if (p < 0) p = 0;
    *position = p;
}

#if !defined(QV_MIXER_PLAIN)
// A silent voice (both targets 0, no ramp) adds nothing: only where it ends up matters. Most
// are notes that a trigger replaced, and a looped one runs on for good, so on a short loop
// it would pass its loop point many times a tick, each time a piece of its own. Loop wraps
// and ping-pong mirrors repeat with the loop, so the position after all the frames follows
// from the distance travelled at once. Gives false, and leaves the voice alone, for the few
// states that need the piece-by-piece path: beyond the loop end, a direction the loop does
// not run in, a ping-pong landing exactly where a mirror at the loop end and one at the loop
// start leave different states, and a ping-pong loop at the sample's first value (a mirror
// there can be clamped, which moves every later frame by 2^-32).
bool skipSilent(Voice* v, int64_t* position, int64_t step, int32_t frames) {
    const SampleView* sample = v->sample;
    const int64_t loopStart = sample->loopStart;
    const int64_t loopEnd = loopStart + sample->loopLength;
    // Bounds that keep every sum below in 64 bits; real samples and steps are far inside.
    if (step <= 0 || step >= (int64_t{1} << 42) || loopEnd <= loopStart || loopStart < 0 ||
        loopEnd >= (int64_t{1} << 28))
        return false;
    const int64_t a = loopStart << 32;
    const int64_t b = loopEnd << 32;
    const int64_t travel = step * frames;
    int64_t p = *position;
    if (sample->loopType == LOOP_PINGPONG) {
        // Unfolded, the voice moves forward through one round of 2 x the loop length: going
        // forward over a - 2^-32 .. b - 2^-32, then backward from b - 2^-32 to a + 2^-32.
        if (loopStart == 0) return false;
        const int64_t length = b - a;
        int64_t unfolded;
        if (v->direction == 1) {
            if (p < a - 1 || p >= b) return false;
            unfolded = p;
        } else {
            if (p <= a || p >= b) return false;
            unfolded = 2 * b - 1 - p;
        }
        int64_t r = (unfolded + travel - (a - 1)) % (2 * length);
        if (r == 0) return false;
        if (r <= length) {
            p = a - 1 + r;
            v->direction = 1;
        } else {
            p = 2 * b - a - r;
            v->direction = 2;
        }
    } else {
        if (v->direction != 1 || p >= b) return false;
        p += travel;
        if (p >= b) {
            if (sample->loopType == LOOP_FORWARD) {
                p = a + (p - a) % (b - a);
            } else {
                v->sample = nullptr;
                p = 0;
            }
        }
    }
    *position = p;
    return true;
}
#endif

void mixVoice(Voice* v, float* out, int32_t frames) {
    const SampleView* sample = v->sample;
    const int16_t* data = sample->data;
    const int64_t loopStart = sample->loopStart;
    const int64_t loopEnd = loopStart + sample->loopLength;
    const int64_t step = joinPosition(v->stepInt, v->stepFrac);
    int64_t position = joinPosition(v->positionInt, v->positionFrac);

    while (frames > 0) {
        startRampIfNeeded(v);
#if !defined(QV_MIXER_PLAIN)
        if (v->rampFrames == 0 && v->leftTarget == 0 && v->rightTarget == 0 &&
            skipSilent(v, &position, step, frames))
            break;
#endif
        const bool forward = v->direction == 1;
        int64_t distance;
        if (forward) {
            int64_t limit = (position >> 32) > loopEnd ? static_cast<int64_t>(sample->length) : loopEnd;
            distance = (limit << 32) - position;
        } else {
            distance = position - (loopStart << 32);
        }
        // The quotient uses the full 32.32 values: one from truncated values can stop a frame
        // short of the boundary (and a wrap from there lands before the loop) or run a frame
        // past it (and read past the guard value).
        int32_t n = frames;
        bool atBoundary = false;
        if (distance >= 0) {
            int64_t k = framesToReach(distance, step);
            if (k <= n) {
                n = static_cast<int32_t>(k);
                atBoundary = true;
            }
        }
        const int32_t planned = n;
        const int64_t delta = forward ? step : -step;

        if (v->rampFrames != 0) {
            if (n > v->rampFrames) n = v->rampFrames;
            float gl = static_cast<float>(v->leftGain) / 256.0f / 255.0f;
            float gr = static_cast<float>(v->rightGain) / 256.0f / 255.0f;
            mixRamp(data, &position, delta, out, n, &gl, &gr, v->leftRampStep, v->rightRampStep);
            v->leftGain = gainFromFactor(gl);
            v->rightGain = gainFromFactor(gr);
            v->rampFrames -= n;
            if (v->rampFrames == 0) {
                v->leftRampStep = 0.0f;
                v->rightRampStep = 0.0f;
                v->leftGain = static_cast<uint32_t>(v->leftTarget) << 8;
                v->rightGain = static_cast<uint32_t>(v->rightTarget) << 8;
            }
        } else if (v->leftTarget == 0 && v->rightTarget == 0) {
            // Silent (most often a note that a trigger replaced, running on until its sample
            // ends): it adds nothing, so move it as the frames would, in one step.
            position += delta * n;
        } else {
            float left = static_cast<float>(v->leftTarget) / 255.0f;
            float right = static_cast<float>(v->rightTarget) / 255.0f;
            mixConstant(data, &position, delta, out, n, left, right);
        }
        frames -= n;
        out += 2 * n;
        if (n < planned) continue;  // the ramp ended first; the boundary is still ahead
        if (!atBoundary) break;

        const bool looped = sample->loopType == LOOP_FORWARD || sample->loopType == LOOP_PINGPONG;
        // guard: a loop of no length (or a negative one) has nowhere to go back to.
        if (!looped || loopEnd <= loopStart) {
            v->sample = nullptr;
            position = 0;
            break;
        }
        if (sample->loopType == LOOP_FORWARD)
            wrapForward(&position, loopStart, loopEnd);
        else
            bouncePingPong(v, &position, loopStart, loopEnd);
    }
    v->positionInt = static_cast<int32_t>(position >> 32);
    v->positionFrac = static_cast<uint32_t>(position);
}

// Clipped to 16 bits and rounded to the nearest integer, ties to even. Adding 1.5 x 2^23
// leaves no bits below the units in a float, so the addition itself rounds (in the default
// rounding mode, to nearest even) and subtracting it again is exact: much cheaper than a
// call to the library's rounding for every sample.
inline int16_t toPcm(float x) {
    constexpr float roundingBias = 12582912.0f;
    x = x > 32767.0f ? 32767.0f : x;
    x = x < -32768.0f ? -32768.0f : x;
    return static_cast<int16_t>(static_cast<int32_t>((x + roundingBias) - roundingBias));
}

}  // namespace

void mixVoices(VoicePool* pool, float* span, int32_t frames) {
    if (frames <= 0) return;
    for (int32_t i = 0; i < mixedVoices; ++i)
        if (pool->voices[i].sample) mixVoice(&pool->voices[i], span, frames);
}

void convertBlock(int16_t* pcm, const float* span, int32_t frames) {
    if (!pcm || !span || frames <= 0) return;
    const int32_t samples = 2 * frames;
    int32_t i = 0;
#if defined(QV_MIXER_SSE2)
    // Eight at a time: the vector conversion rounds in the default mode (to nearest, ties to
    // even) and the pack saturates to 16 bits; clamping first keeps values beyond 32 bits
    // from turning into the most negative integer.
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const int32_t sse2Samples = pathTakes(MixerPath::sse2) ? samples & ~7 : 0;
    for (; i < sse2Samples; i += 8) {
        __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(span + i), low), high);
        __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(span + i + 4), low), high);
        __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + i), packed);
    }
#endif
    for (; i < samples; ++i) pcm[i] = toPcm(span[i]);
}
