/*
 * Replaces the platform's wave-out calls and output clock with fakes that all act on one
 * FakeDevice. FakeDeviceScope creates that device and the file-static `current` points to it, so
 * every fake needs a live scope. fakeOpen accepts only the mix rate in stereo. fakeStartLoop takes
 * the ring, zeroes the position and may start readRing on its own thread. fakePosition then
 * reports a position moved by that thread, set by the test, or derived from elapsed time times
 * clockSpeed, and fakeReset stops the thread. The file also supplies do-nothing stream callbacks
 * and a FakeSong whose tick handler counts into fakeTicks.
 */
#include "fake_device.h"

#include <chrono>
#include <new>

#include "player/player.h"
#include "player/song.h"

std::atomic<int32_t> fakeTicks{0};

namespace {

FakeDevice* current = nullptr;
int32_t deviceToken;  // the fake's handle: any non-null pointer

// A wrong format returns null without counting an open. A refused open is counted but still
// returns null.
PlatformWaveOut* fakeOpen(int32_t rate, int32_t channels) {
    FakeDevice& d = *current;
    if (rate != mixRate || channels != 2) return nullptr;
    d.opens++;
    return d.refuseOpen ? nullptr : reinterpret_cast<PlatformWaveOut*>(&deviceToken);
}
// The playing device's own thread: copies what is due by its clock, chunk by chunk, then
// publishes the new position (release: the mixing thread may rewrite what was copied).
void readRing(FakeDevice* d) {
    const auto* ring = static_cast<const uint8_t*>(d->ring);
    // Four bytes a frame, two 16-bit channels: 256 frames make 1024 bytes.
    const uint32_t chunkBytes = static_cast<uint32_t>(d->readerChunkFrames) * 4;
    uint32_t cursor = 0;
    uint64_t framesRead = 0;
    std::vector<uint8_t> chunk(chunkBytes);
    while (!d->readerStop.load()) {
        auto elapsed = std::chrono::steady_clock::now().time_since_epoch().count() - d->startedAt.load();
        // Elapsed ticks are taken as nanoseconds. Example: 0.5 s at clockSpeed 2 makes mixRate
        // frames due.
        double due = static_cast<double>(elapsed) * 1e-9 * d->clockSpeed * mixRate;
        // Only whole chunks are copied; a chunk not yet fully due waits for a later poll.
        while (static_cast<double>(framesRead + d->readerChunkFrames) <= due) {
            for (uint32_t i = 0; i < chunkBytes; ++i) {
                chunk[i] = ring[cursor];
                // The cursor wraps at the ring's end, so a chunk may straddle it.
                if (++cursor == d->ringBytes) cursor = 0;
            }
            const auto* samples = reinterpret_cast<const int16_t*>(chunk.data());
            d->heard.insert(d->heard.end(), samples, samples + chunkBytes / 2);
            framesRead += static_cast<uint64_t>(d->readerChunkFrames);
            // The position moves only after the copy, in bytes, counting up without wrapping at
            // the ring size.
            d->position.fetch_add(chunkBytes, std::memory_order_acq_rel);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void stopReader(FakeDevice& d) {
    // A no-op without a thread, so reset and the scope's destructor can both call it.
    if (!d.reader.joinable()) return;
    d.readerStop = true;
    d.reader.join();
}

bool fakeStartLoop(PlatformWaveOut*, const void* ring, uint32_t bytes) {
    FakeDevice& d = *current;
    d.ring = ring;
    d.ringBytes = bytes;
    d.playing = true;
    d.position = 0;
    d.blocksFilledAtStart = d.output ? d.output->blocksFilled.load() : 0;
    d.startedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    // The reader starts only with both a chunk size and a running clock. `heard` is cleared first
    // so it holds this loop's stream alone.
    if (d.readerChunkFrames > 0 && d.clockSpeed > 0) {
        d.readerStop = false;
        d.heard.clear();
        d.reader = std::thread(readRing, &d);
    }
    // Counted last, with release, so a test that sees the new count also sees the fields set
    // above.
    d.starts.fetch_add(1, std::memory_order_release);
    return true;
}
bool fakePosition(PlatformWaveOut*, uint32_t* bytes) {
    FakeDevice& d = *current;
    d.positionQueries++;
    // Example: failUntilOpens 2 fails every query until the device has been opened a second time.
    if (d.positionFails || d.opens < d.failUntilOpens) return false;
    // Acquire-release, as the platform's device: the refills made before this call reach the
    // reader before it reads the ring again.
    if (d.clockSpeed <= 0 || d.reader.joinable()) {
        *bytes = d.position.fetch_add(0, std::memory_order_acq_rel);
        return true;
    }
    auto elapsed = std::chrono::steady_clock::now().time_since_epoch().count() - d.startedAt.load();
    double seconds = static_cast<double>(elapsed) * 1e-9;
    *bytes = static_cast<uint32_t>(static_cast<uint64_t>(seconds * d.clockSpeed * mixRate) * 4);
    return true;
}
void fakeReset(PlatformWaveOut*) {
    // The thread stops before the position is zeroed, so it cannot move it afterwards.
    stopReader(*current);
    current->resets++;
    current->playing = false;
    current->position = 0;
}
void fakeClose(PlatformWaveOut*) {
    current->closes++;
}
void fakeWritten(PlatformWaveOut*, const void* ring, uint32_t offset, uint32_t bytes) {
    FakeDevice& d = *current;
    // Only the ring the device was given, and only inside it.
    if (ring != d.ring || offset + bytes > d.ringBytes) bytes = 0;
    std::lock_guard<std::mutex> hold(d.writtenLock);
    d.written.emplace_back(offset, bytes);
}

void* nullOpen(const void*) {
    return nullptr;
}
void nullClose(void*) {}
int32_t nullRead(void*, int32_t, void*) {
    return 0;
}
void nullSeek(void*, int32_t, uint8_t) {}
int32_t nullTell(void*) {
    return 0;
}

void countingTick(Song* song) {
    fakeTicks++;
    // One row per `speed` ticks and 64 rows per order position: with speed 6, the sixth tick moves
    // to row 1.
    if (++song->tick == song->speed) {
        song->tick = 0;
        song->row = (song->row + 1) % 64;
        if (song->row == 0) song->orderPosition++;
    }
}

int64_t fakeClockMs() {
    return current->clockMs.load();
}

}  // namespace

// Valid only while a FakeDeviceScope is alive.
FakeDevice& fakeDevice() {
    return *current;
}

FakeDeviceScope::FakeDeviceScope() {
    // A new device for each scope, so no counter or setting carries over between fixtures.
    current = new FakeDevice;
    waveOutCalls = {fakeOpen, fakeStartLoop, fakePosition, fakeReset, fakeClose, fakeWritten};
    outputClockMs = fakeClockMs;
}

FakeDeviceScope::~FakeDeviceScope() {
    // The platform's calls go back first. Then the reader stops before the device is deleted, so
    // the thread never touches freed memory.
    waveOutCalls = platformWaveOutCalls;
    outputClockMs = platformOutputClockMs;
    stopReader(*current);
    delete current;
    current = nullptr;
}

void registerNullStreamCallbacks() {
    setStreamCallbacks(nullOpen, nullClose, nullRead, nullSeek, nullTell);
}

FakeSong::FakeSong() : song(new Song()) {
    song->channelCount = 0;
    song->defaultSpeed = 6;
    song->defaultBpm = 125;
    song->initialGlobalVolume = 64;
    song->flags = 1;
    song->tickHandler = countingTick;
    // The shared counter starts from zero for each FakeSong.
    fakeTicks = 0;
}

FakeSong::~FakeSong() {
    // The song is stopped before its record is deleted.
    songStop(song);
    delete song;
}
