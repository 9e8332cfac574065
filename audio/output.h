// Audio output: the looping wave ring on the device, the refill that rewrites each block
// behind the play cursor, and which block the listener hears. Knows no song: it asks a fill
// function for each block.
//
// Two libraries share this header. The offline one (modplayer_core, audio/output_ring.cpp)
// holds the rings and fills blocks through the fill function: it needs no device, and the
// offline renderer, the tests and the fuzzer play through it. The device output
// (modplayer, audio/output.cpp) starts the loop on the platform's wave-out device and a
// periodic platform worker that refills the ring behind the device's play cursor.
//
// Units: frames at mixRate (4 bytes a frame on the device), blocks of blockFrames frames.
//
// State: one AudioOutput record per user (each song that plays or renders has its own), so
// two renders can run on two threads at once. The sound device is one per process by nature:
// its calls (waveOutCalls) and clock (outputClockMs) are process-wide, and one output at a time
// plays on it.
//
// Threads: outputStart and outputStop run on the owner's thread. The fill runs on the
// worker, or on the owner's thread before the worker exists (the pre-mix, the offline
// renderer). The two share only heardBlock and whatever the fill function publishes; they
// take no lock. outputStop waits for the worker before it releases anything.
#pragma once
#include <atomic>
#include <cstdint>

struct PlatformWaveOut;
struct PlatformWorker;

constexpr int32_t mixRate = 44100;
constexpr int32_t bufferMs = 1000;

// Sizes derived from the rate and the buffer length: 20 ms blocks of a multiple of 4 frames,
// a ring of twice the buffer length, and gain ramps of 128 frames at 44100 Hz.
constexpr int32_t blockFrames = (mixRate * 20 / 1000 + 3) / 4 * 4;
constexpr int32_t ringFrames = blockFrames * (bufferMs / 20) * 2;
constexpr int32_t blockCount = ringFrames / blockFrames;
constexpr float inverseRate = 1.0f / static_cast<float>(mixRate);
constexpr int32_t rampLength = mixRate * 128 / 44100;
constexpr float inverseRampLength = 1.0f / static_cast<float>(rampLength);

// The wave-out calls the output plays through: the platform's device unless a test puts a
// fake in their place (before an output starts, with nothing playing).
struct WaveOutCalls {
    PlatformWaveOut* (*open)(int32_t rate, int32_t channels);
    bool (*startLoop)(PlatformWaveOut* device, const void* ring, uint32_t bytes);
    bool (*position)(PlatformWaveOut* device, uint32_t* bytes);  // false: no position this time
    void (*reset)(PlatformWaveOut* device);
    void (*close)(PlatformWaveOut* device);
    // The refill names each block it rewrote, after writing it.
    void (*written)(PlatformWaveOut* device, const void* ring, uint32_t offset, uint32_t bytes);
};
extern WaveOutCalls waveOutCalls;
extern const WaveOutCalls platformWaveOutCalls;
// The clock that times a device whose position queries fail, in milliseconds from any
// origin: the platform's counter unless a test puts its own in place (as with waveOutCalls).
extern int64_t (*outputClockMs)();
int64_t platformOutputClockMs();

// Mixes block `block` into `span` (blockFrames frames of 2 floats, cleared): called once per
// block, in ring order, with the `user` pointer the output was given.
typedef void (*BlockFill)(void* user, int32_t block, float* span, int32_t frames);

struct AudioOutput {
    BlockFill fill;
    void* fillUser;
    int16_t* waveRing;     // ringFrames interleaved stereo frames; also "the ring exists"
    float* floatRing;      // ringFrames x 2 floats, 16-byte aligned
    void* floatRingBlock;  // the unaligned allocation behind floatRing
    int32_t nextBlock;     // next block to fill; the filling thread's own
    // Block the listener hears; nothingHeard from the device's start until its play position
    // first moves, when block 0 reaches the listener.
    std::atomic<int32_t> heardBlock;
    PlatformWaveOut* device;
    PlatformWorker* worker;
    // The device counts bytes in 32 bits, which wrap every 2^32 bytes (about 6.7 hours) and
    // 2^32 is not a multiple of the ring's size: the worker widens the count to 64 bits from
    // the difference of successive readings. lastDevicePosition is the reading those
    // differences are taken from: the last one that moved the count on, or the first after
    // the device's count restarted.
    uint32_t lastDevicePosition;
    uint64_t playedBytes;
    // The device's position queries, as the filling thread saw them: whether they fail now,
    // since when (outputClockMs), and whether the device replaced one whose queries kept
    // failing and has not answered yet.
    bool positionFailing;
    int64_t positionFailingSinceMs;
    bool replacementUnanswered;
    std::atomic<uint32_t> blocksFilled;  // blocks mixed since the last reset, for progress reports
};

// heardBlock while the device plays but nothing has reached the listener yet.
constexpr int32_t nothingHeard = -1;

// Releases whatever the output held and sets it up afresh to fill through `fill(user, ...)`
// from block 0, with no device and no rings.
void outputReset(AudioOutput* output, BlockFill fill, void* user);
// Allocates the wave ring and the aligned float ring (after outputReset). False without memory.
bool outputAllocateRings(AudioOutput* output);
// Releases the rings; block 0 is next again. The device must no longer read the wave ring.
void outputRelease(AudioOutput* output);
// Clears block `nextBlock` of the float ring, has the fill function mix it, converts it into
// the wave ring and moves nextBlock on.
void outputFillBlock(AudioOutput* output);

// Opens the default device, allocates the rings, mixes the whole ring on the caller's thread,
// starts the device's loop and a time-critical worker that polls the device every 5 ms and
// refills the blocks it has played. False when no device opens or anything else fails; what
// was set up is then stopped again.
bool outputStart(AudioOutput* output);
// Stops the worker (waiting for the refill it may be in), resets and closes the device and
// releases the rings. Harmless on an output that never started.
void outputStop(AudioOutput* output);

// One poll of the worker: asks the device where it plays, moves heardBlock to that block and
// refills every block it has left behind since the last poll, in ring order, up to (not
// including) the block under the cursor. Until the position first moves past 0 nothing is
// heard and nothing refilled; a failed position query moves nothing either. A reading up to a
// block behind the last is no movement; one further behind is a count that restarted, and
// becomes the base the next readings are counted from. When the queries have failed for
// longer than the ring lasts, the device is closed and the default one opened afresh; when
// that fails too, or the new device also only fails, the output goes silent (no device;
// heardBlock holds). Returns the number of blocks refilled. Only the filling thread calls it
// (the worker, or a test that drives a fake device offline).
int32_t refillPlayedBlocks(AudioOutput* output);
