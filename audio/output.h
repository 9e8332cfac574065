// Audio output: the looping wave ring on the device, the mixing thread that refills each
// block behind the play cursor, and the position log that the getters read.
//
// Two libraries share this header. The offline one (modplayer_core, player/blockfill.cpp)
// owns the output record, the derived sizes, the one reset of a song to its start, the block
// fill and the position log with its getters: it needs no device, and the offline renderer,
// the tests and the fuzzer play through it. The device output (modplayer, audio/output.cpp)
// adds songPlay, songStop, the wave-out calls and the mixing thread on top.
//
// Units: frames at mixRate (4 bytes a frame on the device), blocks of blockFrames frames,
// milliseconds of song time.
//
// Threads: songPlay, songStop and the getters run on the main thread. fillBlock runs on the
// mixing thread, or on the caller's thread before the thread exists (songPlay's pre-mix, the
// offline renderer). The two threads share only the stop flag, heardBlock and the position
// log; they take no lock. songStop joins the thread before it releases anything.
#pragma once
#include <atomic>
#include <cstdint>

struct Song;
struct PlatformWaveOut;
struct PlatformThread;

constexpr int32_t mixRate = 44100;
constexpr int32_t bufferMs = 1000;

#pragma pack(push, 1)
struct PositionLogEntry {
    uint8_t order;
    uint8_t row;
    int32_t timeMs;
};
#pragma pack(pop)
static_assert(sizeof(PositionLogEntry) == 6);

// Derived sizes; set by outputReset (and so by songPlay).
extern int32_t blockFrames;
extern int32_t ringFrames;
extern int32_t blockCount;
extern float inverseRate;
extern int32_t rampLength;
extern float inverseRampLength;

// The wave-out calls the output plays through: the platform's device unless a test puts a
// fake in their place (before songPlay, with nothing playing).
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

struct OutputState {
    Song* currentSong;              // null when nothing plays
    PositionLogEntry* positionLog;  // blockCount entries; null when nothing is set up
    int16_t* waveRing;              // ringFrames interleaved stereo frames; also "the ring exists"
    float* floatRing;               // ringFrames x 2 floats, 16-byte aligned
    void* floatRingBlock;           // the unaligned allocation behind floatRing
    int32_t nextBlock;              // next block to fill; the filling thread's own
    // Block whose log entry the getters read; nothingHeard from the device's start until its
    // play position first moves, when block 0 reaches the listener.
    std::atomic<int32_t> heardBlock;
    std::atomic<uint8_t> stopRequested;
    PlatformWaveOut* device;
    PlatformThread* thread;
    // The device counts bytes in 32 bits, which wrap every 2^32 bytes (about 6.7 hours) and
    // 2^32 is not a multiple of the ring's size: the thread widens the count to 64 bits from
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
extern OutputState output;

// heardBlock while the device plays but nothing has reached the listener yet: the getters
// then give order and row -1 (before the first row) and 0 ms.
constexpr int32_t nothingHeard = -1;

// songPlay, songStop and the position getters are declared with the player's other public
// calls in player/player.h; songPlay gives false when no device opens, and the show runs
// silent.
//
// The one reset of a song to its start, the part of songPlay before the device: derived
// sizes, voice pool, the song's playback fields and tempo, its channels, the current song
// and a fresh position log (whatever an earlier reset left is released first). The offline
// renderer, the tests and the fuzzer call it in place of songPlay. False for a null song or
// no memory.
bool outputReset(Song* song);
// Allocates the wave ring and the aligned float ring (after outputReset). False without memory.
bool outputAllocateRings();
// Releases the rings and the position log and forgets the current song: what is left of an
// offline playback. The device must no longer read the wave ring.
void outputRelease();

// Ends playback before a song is freed. songPlay installs songStop here; while it is null
// (nothing has played on a device) songFree only calls outputRelease. songFree calls either
// only when the song it frees is the current song: freeing another leaves the output alone.
extern bool (*outputStopHook)(Song* song);

// Mixes block `output.nextBlock`, logs the song position, converts it into the wave ring and
// moves nextBlock on.
void fillBlock();
// One poll of the mixing thread: asks the device where it plays, moves heardBlock to that
// block and refills every block it has left behind since the last poll, in ring order, up to
// (not including) the block under the cursor. Until the position first moves past 0 nothing is
// heard and nothing refilled; a failed position query moves nothing either. A reading up to a
// block behind the last is no movement; one further behind is a count that restarted, and
// becomes the base the next readings are counted from. When the queries have failed for
// longer than the ring lasts, the device is closed and the default one opened afresh; when
// that fails too, or the new device also only fails, the output goes silent (no device; the
// getters hold). Returns the number of blocks refilled. Only the filling thread calls it (the
// mixing thread, or a test that drives a fake device offline).
int32_t refillPlayedBlocks();
// The mixing thread's procedure; `argument` is unused. Returns 0.
uint32_t mixingThread(void* argument);
