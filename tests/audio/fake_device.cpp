#include "fake_device.h"

#include <chrono>
#include <new>

#include "player/player.h"
#include "player/song.h"

std::atomic<int32_t> fakeTicks{0};

namespace {

FakeDevice* current = nullptr;
int32_t deviceToken;  // the fake's handle: any non-null pointer

PlatformWaveOut* fakeOpen(int32_t rate, int32_t channels) {
    FakeDevice& d = *current;
    if (rate != mixRate || channels != 2) return nullptr;
    d.opens++;
    return d.refuseOpen ? nullptr : reinterpret_cast<PlatformWaveOut*>(&deviceToken);
}
bool fakeStartLoop(PlatformWaveOut*, const void* ring, uint32_t bytes) {
    FakeDevice& d = *current;
    d.ring = ring;
    d.ringBytes = bytes;
    d.playing = true;
    d.position = 0;
    d.blocksFilledAtStart = output.blocksFilled.load();
    d.startedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    return true;
}
uint32_t fakePosition(PlatformWaveOut*) {
    FakeDevice& d = *current;
    if (d.clockSpeed <= 0) return d.position.load();
    auto elapsed = std::chrono::steady_clock::now().time_since_epoch().count() - d.startedAt.load();
    double seconds = static_cast<double>(elapsed) * 1e-9;
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * d.clockSpeed * mixRate) * 4);
}
void fakeReset(PlatformWaveOut*) {
    current->resets++;
    current->playing = false;
    current->position = 0;
}
void fakeClose(PlatformWaveOut*) {
    current->closes++;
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
    if (++song->tick == song->speed) {
        song->tick = 0;
        song->row = (song->row + 1) % 64;
        if (song->row == 0) song->orderPosition++;
    }
}

}  // namespace

FakeDevice& fakeDevice() {
    return *current;
}

FakeDeviceScope::FakeDeviceScope() {
    current = new FakeDevice;
    waveOutCalls = {fakeOpen, fakeStartLoop, fakePosition, fakeReset, fakeClose};
}

FakeDeviceScope::~FakeDeviceScope() {
    waveOutCalls = platformWaveOutCalls;
    delete current;
    current = nullptr;
}

void registerNullStreamCallbacks() {
    setStreamCallbacks(nullOpen, nullClose, nullRead, nullSeek, nullTell);
}

FakeSong::FakeSong() : song(new Song{}) {
    song->channelCount = 0;
    song->defaultSpeed = 6;
    song->defaultBpm = 125;
    song->initialGlobalVolume = 64;
    song->flags = 1;
    song->tickHandler = countingTick;
    fakeTicks = 0;
}

FakeSong::~FakeSong() {
    songStop(song);
    delete song;
}
