// The wave-out device on SDL's audio: SDL pulls sound through a callback on its own thread;
// the callback copies from the caller's looping ring at the play cursor and counts the bytes
// it has handed over. That count is the play position the caller polls.
#include "platform/waveout.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

struct PlatformWaveOut {
    SDL_AudioDeviceID id;
    // Set while the device plays; the callback reads the ring only under SDL's device lock,
    // which platformWaveReset takes before it drops the ring.
    const uint8_t* ring;
    uint32_t ringBytes;
    uint32_t cursor;  // byte offset of the next byte to play
    std::atomic<uint32_t> played;
};

namespace {

// About 12 ms of sound per callback at 44100 Hz: short enough that the position moves in
// small steps and the mixing thread sees its blocks free soon after they are played.
constexpr uint16_t callbackFrames = 512;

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
    // Release: the bytes just copied are done with before the caller sees the new position
    // and rewrites them.
    device->played.fetch_add(static_cast<uint32_t>(length), std::memory_order_acq_rel);
}

}  // namespace

PlatformWaveOut* platformWaveOpen(int32_t rate, int32_t channels) {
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
    return device;
}

bool platformWaveStartLoop(PlatformWaveOut* device, const void* ring, uint32_t bytes) {
    if (!device || !ring || bytes == 0) return false;
    SDL_LockAudioDevice(device->id);
    device->ring = static_cast<const uint8_t*>(ring);
    device->ringBytes = bytes;
    device->cursor = 0;
    device->played.store(0);
    SDL_UnlockAudioDevice(device->id);
    SDL_PauseAudioDevice(device->id, 0);
    return true;
}

uint32_t platformWavePosition(PlatformWaveOut* device) {
    if (!device) return 0;
    // A read-modify-write, not a plain load: it also publishes the caller's writes to the
    // ring made before this call to the callback's next update of the count, so the device
    // never reads a block the caller refilled without the refill being visible to it.
    return device->played.fetch_add(0, std::memory_order_acq_rel);
}

void platformWaveReset(PlatformWaveOut* device) {
    if (!device) return;
    SDL_PauseAudioDevice(device->id, 1);
    SDL_LockAudioDevice(device->id);
    device->ring = nullptr;
    device->ringBytes = 0;
    device->cursor = 0;
    device->played.store(0);
    SDL_UnlockAudioDevice(device->id);
}

void platformWaveClose(PlatformWaveOut* device) {
    if (!device) return;
    platformWaveReset(device);
    SDL_CloseAudioDevice(device->id);
    delete device;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
