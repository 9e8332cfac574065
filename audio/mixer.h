// The voice mixer: adds every busy voice of slots 0..63 into stereo float frames with linear
// interpolation, loops and click-free gain ramps; converts float frames to 16-bit PCM.
//
// Owns no state of its own: it reads and moves the voices of the pool it is given (position,
// direction, ramp) and makes a voice idle when its unlooped sample ends. Called by the
// player's block fill, mixVoices once per tick-sized piece and convertBlock once per block.
//
// Units: float frames, left first, full scale +-32768; positions 32.32, gains 8.8 of 0..255,
// ramps of rampLength frames. Runs inside a block fill, one thread at a time per pool; two
// pools may be mixed on two threads at once.
#pragma once
#include <cstdint>

struct VoicePool;

// The loops the mixer runs. Every path gives the plain per-frame loops' sums to the bit; the
// wider ones only take several frames a pass (SSE2: four, AVX2: eight, the rest in SSE2 and
// plain passes).
enum class MixerPath : uint8_t { plain, sse2, avx2 };
// The widest path this build and this processor run.
MixerPath widestMixerPath();
// The path in use: the widest at start. Tests set it (to a path no wider than the widest) to
// hold each against the plain loops; set it only while nothing mixes. One per process, as
// the processor it depends on.
extern MixerPath mixerPath;

// Adds all busy voices of the pool's slots 0..63 into `frames` frames at `span` (2 floats a
// frame); nothing for <= 0.
void mixVoices(VoicePool* pool, float* span, int32_t frames);
// Rounds (ties to even) and clips 2 x frames floats into interleaved 16-bit samples.
void convertBlock(int16_t* pcm, const float* span, int32_t frames);
