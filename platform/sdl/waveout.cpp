// The wave-out device on SDL's audio: SDL pulls sound through a callback on its own thread;
// the callback copies from the caller's looping ring at the play cursor and counts the bytes
// it has handed over. The play position the caller polls is that count less what is still
// on its way to the listener: the buffer just handed over (SDL passes it to the sound server
// after the callback returns), moved on by the clock between two callbacks so that it runs
// smoothly instead of in buffer-sized steps.
#include "platform/waveout.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct PlatformWaveOut {
    SDL_AudioDeviceID id;
    // Set while the device plays; the callback reads the ring only under SDL's device lock,
    // which platformWaveReset takes before it drops the ring.
    const uint8_t* ring;
    uint32_t ringBytes;
    uint32_t cursor;  // byte offset of the next byte to play
    uint32_t bytesPerSecond;
    uint32_t bufferBytes;            // one callback's worth
    uint32_t heldBytes;              // what SDL and the server hold right after a callback
    std::atomic<uint64_t> copied;    // bytes handed to SDL since the loop started
    std::atomic<int64_t> copiedAt;   // steady-clock nanoseconds of the last callback
    std::atomic<uint64_t> reported;  // the last position given, which never goes back
};

namespace {

// About 46 ms of sound per callback at 44100 Hz. SDL asks the sound server for a buffer this
// long, and a server on a busy machine needs that much in hand: with 12 ms, PulseAudio ran
// dry several times a second on a loaded machine. Not longer, because closing the device
// waits two buffers for the sound to drain (SDL's own wait), and the program should end
// within a fifth of a second. The play position does not move in steps this large: the
// clock fills in between callbacks.
constexpr uint16_t callbackFrames = 2048;

// SDL hands PulseAudio a new buffer only once the server's whole buffer has room for it, and
// by default asks the server for a buffer of just that length: every callback then arrives
// at a nearly empty server, and on a busy machine the server ran dry several times a minute.
// The server's client library takes the length from this variable instead (unless the user
// chose one): then SDL's next buffer is asked for while the server still holds the rest.
constexpr const char* pulseLatencyVariable = "PULSE_LATENCY_MSEC";
constexpr int32_t pulseLatencyMs = 100;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SDLCALL playCallback(void* userdata, Uint8* stream, int length) {
    auto* device = static_cast<PlatformWaveOut*>(userdata);
    if (!device->ring) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    uint32_t left = static_cast<uint32_t>(length);
    while (left > 0) {
        uint32_t n = device->ringBytes - device->cursor;
        if (n > left) n = left;
        std::memcpy(stream, device->ring + device->cursor, n);
        stream += n;
        left -= n;
        device->cursor += n;
        if (device->cursor == device->ringBytes) device->cursor = 0;
    }
    device->copiedAt.store(nowNs(), std::memory_order_relaxed);
    // Release: the bytes just copied are done with before the caller sees the new position
    // and rewrites them.
    device->copied.fetch_add(static_cast<uint32_t>(length), std::memory_order_acq_rel);
}

}  // namespace

PlatformWaveOut* platformWaveOpen(int32_t rate, int32_t channels) {
    char latency[16];
    std::snprintf(latency, sizeof latency, "%d", static_cast<int>(pulseLatencyMs));
    setenv(pulseLatencyVariable, latency, 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto* device = new PlatformWaveOut{};
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = callbackFrames;
    want.callback = playCallback;
    want.userdata = device;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, and the bytes the
    // callback counts stay frames of the format the caller asked for.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0) {
        delete device;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->bytesPerSecond = static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * 2;
    device->bufferBytes = have.size;
    // Right after a callback the listener is that much behind the bytes handed over: one
    // buffer, or with PulseAudio the server's whole buffer, which SDL has just topped up.
    device->heldBytes = have.size;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "pulseaudio") == 0) {
        const uint64_t ms = std::strtoul(std::getenv(pulseLatencyVariable), nullptr, 10);
        const uint64_t server = ms * device->bytesPerSecond / 1000 / 4 * 4;
        if (server > device->heldBytes) device->heldBytes = static_cast<uint32_t>(server);
    }
    return device;
}

bool platformWaveStartLoop(PlatformWaveOut* device, const void* ring, uint32_t bytes) {
    if (!device || !ring || bytes == 0) return false;
    SDL_LockAudioDevice(device->id);
    device->ring = static_cast<const uint8_t*>(ring);
    device->ringBytes = bytes;
    device->cursor = 0;
    device->copied.store(0);
    device->copiedAt.store(nowNs());
    device->reported.store(0);
    SDL_UnlockAudioDevice(device->id);
    SDL_PauseAudioDevice(device->id, 0);
    return true;
}

bool platformWavePosition(PlatformWaveOut* device, uint32_t* bytes) {
    if (!device) return false;
    // A read-modify-write, not a plain load: it also publishes the caller's writes to the
    // ring made before this call to the callback's next update of the count, so the device
    // never reads a block the caller refilled without the refill being visible to it.
    const uint64_t copied = device->copied.fetch_add(0, std::memory_order_acq_rel);
    const int64_t since = nowNs() - device->copiedAt.load(std::memory_order_relaxed);
    // At a callback the listener is heldBytes behind what was handed over; from then on the
    // clock moves the position on, by at most one buffer (the next callback's due then): a
    // late callback holds the position rather than let it run ahead of the sound.
    uint64_t along = since <= 0 ? 0 : static_cast<uint64_t>(since) * device->bytesPerSecond / 1000000000u;
    if (along > device->bufferBytes) along = device->bufferBytes;
    along &= ~static_cast<uint64_t>(3);  // whole frames
    uint64_t position = copied + along > device->heldBytes ? copied + along - device->heldBytes : 0;
    // Never back: the caller widens the count from the difference of successive readings.
    const uint64_t before = device->reported.load(std::memory_order_relaxed);
    if (position < before) position = before;
    device->reported.store(position, std::memory_order_relaxed);
    *bytes = static_cast<uint32_t>(position);
    return true;
}

// Nothing to take over: SDL's callback copies from the caller's ring itself.
void platformWaveWritten(PlatformWaveOut*, const void*, uint32_t, uint32_t) {}

void platformWaveReset(PlatformWaveOut* device) {
    if (!device) return;
    SDL_PauseAudioDevice(device->id, 1);
    SDL_LockAudioDevice(device->id);
    device->ring = nullptr;
    device->ringBytes = 0;
    device->cursor = 0;
    device->copied.store(0);
    device->reported.store(0);
    SDL_UnlockAudioDevice(device->id);
}

void platformWaveClose(PlatformWaveOut* device) {
    if (!device) return;
    platformWaveReset(device);
    SDL_CloseAudioDevice(device->id);
    delete device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
