// Voices: the mixer's view of a sounding note, over a sample view of the engine's own, and the
// plain operations that start, turn and pitch a voice (the shadow-slot swap among them, which
// lets a replaced note fade out instead of stopping with a click).
//
// Owns the voice pool type: 256 records, of which the mixer hears slots 0..63; a caller that
// drives voice i in pairs uses slot i and its shadow i + 32. Knows nothing of songs: the
// player turns its channels into these calls on every tick and resets each pool it owns.
//
// Units: positions and steps 32.32 fixed point, frequencies in Hz, volumes and target gains
// 0..255, current gains 8.8 on that scale, ramp steps in gain/255 per frame. Runs inside the
// block fill of whoever owns the pool: one thread at a time per pool.
#pragma once
#include <cstdint>

enum : uint8_t { LOOP_NONE = 1, LOOP_FORWARD = 2, LOOP_PINGPONG = 4 };

// What the mixer reads of a sample. `data` holds `length` signed 16-bit values and, after the
// loop end, the guard value the interpolation reads one past it (a copy of the loop's first
// value for a forward loop, of its last for a ping-pong loop, 0 after an unlooped sample).
// An unlooped sample loops over its whole length as far as the mixer is concerned.
struct SampleView {
    int16_t* data;  // null when length is 0
    uint32_t length;
    int32_t loopStart;
    int32_t loopLength;
    uint8_t loopType;  // LOOP_NONE, LOOP_FORWARD, LOOP_PINGPONG (0 only in an empty view)
};

struct Voice {
    int32_t slot;
    int32_t volume;
    int32_t panning;
    const SampleView* sample;  // null: idle
    int32_t leftTarget;
    int32_t rightTarget;
    int32_t positionInt;
    uint32_t positionFrac;
    uint32_t stepFrac;
    int32_t stepInt;
    int32_t direction;  // 1 forward, 2 backward
    // Mixer state.
    int32_t leftSeen;
    int32_t rightSeen;
    uint32_t leftGain;
    uint32_t rightGain;
    float leftRampStep;
    float rightRampStep;
    int32_t rampFrames;
};

constexpr int32_t voicePoolSize = 256;
constexpr int32_t mixedVoices = 64;

struct VoicePool {
    Voice voices[voicePoolSize];
};

// Every voice idle, each record's slot its index and its step 1.
void voicePoolReset(VoicePool* pool);
// Starts `sample` from its beginning with gains 0 (the mixer ramps them up to the targets).
// A busy voice is not cut: the note moves to the shadow slot (a copy of the record) and the
// old one keeps playing, turned down, so the mixer fades it out. Returns the voice that now
// plays the note.
Voice* voiceTrigger(VoicePool* pool, Voice* voice, const SampleView* sample);
// Volume 0..255 (the targets follow with the voice's panning).
void voiceSetVolume(Voice* voice, int32_t volume);
// Panning 0..255, clamped (the targets follow with the voice's volume).
void voiceSetPanning(Voice* voice, int32_t panning);
// The step for a frequency in Hz at `rate` output frames per second.
void voiceSetFrequency(Voice* voice, uint32_t frequency, int32_t rate);
