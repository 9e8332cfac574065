// The device half of the audio output: songPlay, songStop and the mixing thread that
// refills the wave ring behind the device's play cursor.
#include "audio/output.h"

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/waveout.h"
#include "player/player.h"
#include "player/song.h"

const WaveOutCalls platformWaveOutCalls = {platformWaveOpen, platformWaveStartLoop, platformWavePosition,
                                           platformWaveReset, platformWaveClose};
WaveOutCalls waveOutCalls = platformWaveOutCalls;

namespace {

constexpr int32_t bytesPerFrame = 4;
constexpr uint32_t pollIntervalMs = 5;

// The block under the device's play cursor.
int32_t playingBlock() {
    uint32_t position = waveOutCalls.position(output.device);
    output.playedBytes += static_cast<uint32_t>(position - output.lastDevicePosition);
    output.lastDevicePosition = position;
    uint64_t frame = output.playedBytes / bytesPerFrame;
    return static_cast<int32_t>(frame % static_cast<uint64_t>(ringFrames)) / blockFrames;
}

}  // namespace

int32_t refillPlayedBlocks() {
    int32_t playing = playingBlock();
    int32_t filled = 0;
    while (output.nextBlock != playing) {
        output.mixBusy.store(1);
        int32_t heard = output.heardBlock.load(std::memory_order_relaxed) + 1;
        output.heardBlock.store(heard == blockCount ? 0 : heard, std::memory_order_release);
        fillBlock();
        output.mixBusy.store(0);
        ++filled;
    }
    return filled;
}

uint32_t mixingThread(void*) {
    platformThreadSetName("qv-mixing");  // so that its share of the processor can be found
    output.threadDone.store(0);
    while (!output.stopRequested.load()) {
        refillPlayedBlocks();
        platformSleepMs(pollIntervalMs);
    }
    output.threadDone.store(1);
    return 0;
}

bool songPlay(Song* song) {
    if (!song) return false;
    songStop(song);
    if (!streamCallbacksComplete()) return false;
    if (!outputReset(song)) return false;
    outputStopHook = songStop;

    output.device = waveOutCalls.open(mixRate, 2);
    if (!output.device) return false;
    // Without either ring there is nothing the device could play.
    if (!outputAllocateRings()) {
        songStop(song);
        return false;
    }
    do fillBlock();
    while (output.nextBlock != 0);

    if (!waveOutCalls.startLoop(output.device, output.waveRing,
                                static_cast<uint32_t>(ringFrames) * bytesPerFrame)) {
        songStop(song);
        return false;
    }
    output.stopRequested.store(0);
    output.threadDone.store(0);
    output.thread = platformThreadStart(mixingThread, nullptr, true);
    if (!output.thread) {
        // No thread would ever refill the ring: stop rather than loop two seconds for ever.
        output.threadDone.store(1);
        songStop(song);
        return false;
    }
    return true;
}

bool songStop(Song* song) {
    if (!song) return false;
    output.stopRequested.store(1);
    waitWhileMixing();
    if (output.thread) {
        // The join returns as soon as the thread has seen the request (within one poll
        // interval) and left its loop; sleeping in steps until threadDone would add up to a
        // step to every stop, and the program's exit waits for this one.
        platformThreadJoin(output.thread);
        output.thread = nullptr;
    }
    // The device lets go of the wave ring before the ring is released.
    if (output.device) waveOutCalls.reset(output.device);
    outputRelease();
    if (output.device) waveOutCalls.close(output.device);
    output.device = nullptr;
    return true;
}

