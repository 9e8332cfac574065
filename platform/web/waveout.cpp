// The wave-out device on Web Audio. The page's audio thread plays a copy of the caller's ring
// (page.js and audio.js): the whole ring goes over when the loop starts and each block the
// caller rewrites goes over as it is written (platformWaveWritten), well ahead of the play
// position. The position is the audio clock since the loop's first frame less the output
// latency the browser reports: what has reached the listener.
#include "platform/waveout.h"

#include <emscripten.h>

struct PlatformWaveOut {
    int32_t bytesPerFrame;
    bool playing;
};

namespace {

PlatformWaveOut theDevice;
bool deviceOpen = false;

// clang-format off
EM_JS(int, pageWaveOpen, (int rate, int channels), { return qvPage.waveOpen(rate, channels) ? 1 : 0; });
EM_JS(int, pageWaveStart, (const int16_t* ring, int samples), {
    return qvPage.waveStart(HEAP16.subarray(ring >> 1, (ring >> 1) + samples)) ? 1 : 0;
});
EM_JS(void, pageWaveWritten, (int frame, const int16_t* samples, int count), {
    qvPage.waveWritten(frame, HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(double, pageWavePosition, (), { return qvPage.wavePosition(); });
EM_JS(void, pageWaveReset, (), { qvPage.waveReset(); });
EM_JS(void, pageWaveClose, (), { qvPage.waveClose(); });
// clang-format on

}  // namespace

PlatformWaveOut* platformWaveOpen(int32_t rate, int32_t channels) {
    if (deviceOpen || channels != 2 || !pageWaveOpen(rate, channels)) return nullptr;
    theDevice = {channels * 2, false};
    deviceOpen = true;
    return &theDevice;
}

bool platformWaveStartLoop(PlatformWaveOut* device, const void* ring, uint32_t bytes) {
    if (!device || !ring || bytes == 0 || bytes % device->bytesPerFrame) return false;
    device->playing = pageWaveStart(static_cast<const int16_t*>(ring), static_cast<int>(bytes / 2)) != 0;
    return device->playing;
}

void platformWaveWritten(PlatformWaveOut* device, const void* ring, uint32_t offset, uint32_t bytes) {
    if (!device || !device->playing) return;
    const auto* start = static_cast<const uint8_t*>(ring) + offset;
    pageWaveWritten(static_cast<int>(offset / device->bytesPerFrame), reinterpret_cast<const int16_t*>(start),
                    static_cast<int>(bytes / 2));
}

bool platformWavePosition(PlatformWaveOut* device, uint32_t* bytes) {
    if (!device || !device->playing) return false;
    const double frames = pageWavePosition();
    if (frames < 0) return false;
    // Counted in 32 bits, wrapping as the interface says.
    *bytes = static_cast<uint32_t>(static_cast<uint64_t>(frames) * device->bytesPerFrame);
    return true;
}

void platformWaveReset(PlatformWaveOut* device) {
    if (!device) return;
    device->playing = false;
    pageWaveReset();
}

void platformWaveClose(PlatformWaveOut* device) {
    if (!device) return;
    platformWaveReset(device);
    pageWaveClose();
    deviceOpen = false;
}
