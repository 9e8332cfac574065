// A wave-out device for tests: the test moves its play position by hand; it records what the
// output asked of it. Installed in place of the platform's device for the life of a fixture.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "audio/output.h"

struct Song;

struct FakeDevice {
    std::atomic<uint32_t> position{0};
    std::atomic<int32_t> opens{0};
    std::atomic<int32_t> closes{0};
    std::atomic<int32_t> resets{0};
    std::atomic<int32_t> starts{0};  // loops started; counted once the start is complete
    std::atomic<bool> refuseOpen{false};
    // While set, every position query fails (as waveOutGetPosition can).
    std::atomic<bool> positionFails{false};
    // Queries also fail while the device has been opened fewer times than this: a device
    // that fails until it is opened again.
    std::atomic<int32_t> failUntilOpens{0};
    std::atomic<int32_t> positionQueries{0};
    // The output's clock (outputClockMs) while the fake is in place: it stands still unless
    // the test moves it.
    std::atomic<int64_t> clockMs{0};
    // Above 0 the position runs by itself from the start of the loop, this many times faster
    // than a real device would play; 0 leaves it to the test.
    double clockSpeed = 0;
    std::atomic<int64_t> startedAt{0};  // steady-clock nanoseconds
    const void* ring = nullptr;
    uint32_t ringBytes = 0;
    bool playing = false;
    // The output whose blocks the test counts (set by the test), and the blocks it had
    // filled when the device was started.
    const AudioOutput* output = nullptr;
    uint32_t blocksFilledAtStart = 0;
    // Above 0 (with clockSpeed) the device really plays: a thread of its own copies chunks of
    // this many frames out of the ring at its play cursor into `heard`, at its own pace, and
    // only then moves the position on, as a sound driver's callback does. The thread ends at
    // reset; `heard` is the whole stream the device played.
    int32_t readerChunkFrames = 0;
    std::vector<int16_t> heard;
    std::thread reader;
    std::atomic<bool> readerStop{false};
    // Every block the output said it rewrote, as {byte offset, bytes}, in order.
    std::mutex writtenLock;
    std::vector<std::pair<uint32_t, uint32_t>> written;
};

FakeDevice& fakeDevice();
// Puts a fresh fake device (and its clock) in place of the platform's; the destructor puts
// the platform's back.
struct FakeDeviceScope {
    FakeDeviceScope();
    ~FakeDeviceScope();
};

// Stream callbacks that open nothing: songPlay only checks that the set is complete.
void registerNullStreamCallbacks();

// A song without patterns whose tick handler counts ticks and moves one row every six ticks;
// enough for the output to mix, log and time. A fresh record each time.
struct FakeSong {
    FakeSong();
    Song* song;
    ~FakeSong();
};
extern std::atomic<int32_t> fakeTicks;
