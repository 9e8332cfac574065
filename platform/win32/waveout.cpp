// The wave-out device on the system's waveOut calls: the ring goes to the default device as
// one header that loops over itself (WHDR_BEGINLOOP | WHDR_ENDLOOP with the largest loop
// count), written once; the play position is the device's own count of bytes played.
#include "platform/waveout.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <cstring>
#include <new>

struct PlatformWaveOut {
    HWAVEOUT handle;
    WAVEHDR header;  // prepared while header.lpData is set
    uint32_t frameBytes;
};

namespace {

void releaseHeader(PlatformWaveOut* device) {
    if (!device->header.lpData) return;
    waveOutUnprepareHeader(device->handle, &device->header, sizeof device->header);
    std::memset(&device->header, 0, sizeof device->header);
}

}  // namespace

PlatformWaveOut* platformWaveOpen(int32_t rate, int32_t channels) {
    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(channels * 2);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate) * format.nBlockAlign;
    format.cbSize = 0;
    auto* device = new (std::nothrow) PlatformWaveOut{};
    if (!device) return nullptr;
    device->frameBytes = format.nBlockAlign;
    // No callback: the caller polls the position.
    if (waveOutOpen(&device->handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        delete device;
        return nullptr;
    }
    return device;
}

bool platformWaveStartLoop(PlatformWaveOut* device, const void* ring, uint32_t bytes) {
    if (!device || !ring || bytes == 0) return false;
    releaseHeader(device);
    WAVEHDR& header = device->header;
    header.lpData = static_cast<LPSTR>(const_cast<void*>(ring));
    header.dwBufferLength = bytes;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFF;
    if (waveOutPrepareHeader(device->handle, &header, sizeof header) != MMSYSERR_NOERROR) {
        std::memset(&header, 0, sizeof header);
        return false;
    }
    if (waveOutWrite(device->handle, &header, sizeof header) != MMSYSERR_NOERROR) {
        releaseHeader(device);
        return false;
    }
    return true;
}

uint32_t platformWavePosition(PlatformWaveOut* device) {
    if (!device) return 0;
    MMTIME time;
    std::memset(&time, 0, sizeof time);
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(device->handle, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
    // A device that cannot count bytes answers in another unit; samples are frames here.
    if (time.wType == TIME_SAMPLES) return time.u.sample * device->frameBytes;
    return time.u.cb;
}

void platformWaveReset(PlatformWaveOut* device) {
    if (!device) return;
    // Playback stops and the looping header comes back; the position starts again at 0.
    waveOutReset(device->handle);
    releaseHeader(device);
}

void platformWaveClose(PlatformWaveOut* device) {
    if (!device) return;
    platformWaveReset(device);
    waveOutClose(device->handle);
    delete device;
}
