// The wave-out device on the system's waveOut calls: the ring goes to the default device as
// one header that loops over itself (WHDR_BEGINLOOP | WHDR_ENDLOOP with the largest loop
// count), written once; the play position is the device's own count of bytes played.
//
// While the loop plays, the system timer runs at 1 ms (timeBeginPeriod): the mixing thread
// polls the position between Sleep(5) calls, and at the default 15.6 ms tick each of those
// sleeps lasts a whole tick, which puts up to a tick of error between picture and sound.
// The period is given back when the loop stops.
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
    uint32_t bytesPerSecond;
    bool timerRaised;  // timeBeginPeriod(1) granted and not yet given back
};

namespace {

constexpr UINT timerPeriodMs = 1;

void releaseHeader(PlatformWaveOut* device) {
    if (device->timerRaised) {
        timeEndPeriod(timerPeriodMs);
        device->timerRaised = false;
    }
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
    device->bytesPerSecond = format.nAvgBytesPerSec;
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
    // A refusal leaves the coarser timer: the sound still plays, the polls are only later.
    device->timerRaised = timeBeginPeriod(timerPeriodMs) == TIMERR_NOERROR;
    return true;
}

bool platformWavePosition(PlatformWaveOut* device, uint32_t* bytes) {
    if (!device) return false;
    MMTIME time;
    std::memset(&time, 0, sizeof time);
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(device->handle, &time, sizeof time) != MMSYSERR_NOERROR) return false;
    // A device that cannot count bytes answers in a unit of its own and says which in wType.
    // The counts wrap in 32 bits, and so do their products: the caller only takes differences.
    switch (time.wType) {
        case TIME_BYTES:
            *bytes = time.u.cb;
            return true;
        case TIME_SAMPLES:  // a sample of a wave device is a whole frame
            *bytes = time.u.sample * device->frameBytes;
            return true;
        case TIME_MS: {
            const uint64_t frames =
                static_cast<uint64_t>(time.u.ms) * (device->bytesPerSecond / device->frameBytes) / 1000;
            *bytes = static_cast<uint32_t>(frames * device->frameBytes);
            return true;
        }
        default:  // SMPTE or MIDI time: no count of what was played
            return false;
    }
}

// Nothing to take over: wave-out plays the caller's ring in place.
void platformWaveWritten(PlatformWaveOut*, const void*, uint32_t, uint32_t) {}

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
