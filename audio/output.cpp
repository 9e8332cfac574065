// The device half of the audio output: songPlay, songStop and the mixing thread that
// refills the wave ring behind the device's play cursor.
#include "audio/output.h"

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/waveout.h"
#include "player/player.h"
#include "player/song.h"

const WaveOutCalls platformWaveOutCalls = {platformWaveOpen,  platformWaveStartLoop, platformWavePosition,
                                           platformWaveReset, platformWaveClose,     platformWaveWritten};
WaveOutCalls waveOutCalls = platformWaveOutCalls;

namespace {

constexpr int32_t bytesPerFrame = 4;
constexpr uint32_t pollIntervalMs = 5;

#ifdef __EMSCRIPTEN__
// The web page has no mixing thread: the page's timer polls instead, on the main thread,
// between the frames. 10 ms is the shortest interval browsers keep to; the ring holds two
// seconds, so even a hidden tab's once-a-second timer keeps the music going.
constexpr uint32_t tickIntervalMs = 10;
PlatformTicker* mixingTicker = nullptr;

void mixingTick(void*) {
    refillPlayedBlocks();
}
#endif

// The block under the device's play cursor; false when the device gave no position.
bool playingBlock(int32_t* block) {
    uint32_t position;
    if (!waveOutCalls.position(output.device, &position)) return false;
    const uint32_t moved = position - output.lastDevicePosition;
    // A reading behind the last one (a device whose estimate of its latency grew) is no
    // movement: taken as a count that wrapped, it would be a whole lap of the ring refilled
    // over sound not yet played. Nothing moves 2^31 bytes (over three hours) between polls.
    if (moved < 0x80000000u) {
        output.playedBytes += moved;
        output.lastDevicePosition = position;
    }
    uint64_t frame = output.playedBytes / bytesPerFrame;
    *block = static_cast<int32_t>(frame % static_cast<uint64_t>(ringFrames)) / blockFrames;
    return true;
}

}  // namespace

int32_t refillPlayedBlocks() {
    int32_t playing;
    if (!playingBlock(&playing)) return 0;
    if (output.heardBlock.load(std::memory_order_relaxed) == nothingHeard) {
        // The device has started but its first frame has not reached the listener: the show's
        // first cue waits for it, so the getters go on reporting nothing heard.
        if (output.playedBytes == 0) return 0;
        output.heardBlock.store(0, std::memory_order_release);
    }
    int32_t filled = 0;
    while (output.nextBlock != playing) {
        int32_t heard = output.heardBlock.load(std::memory_order_relaxed) + 1;
        output.heardBlock.store(heard == blockCount ? 0 : heard, std::memory_order_release);
        const int32_t block = output.nextBlock;
        fillBlock();
        waveOutCalls.written(output.device, output.waveRing,
                             static_cast<uint32_t>(block * blockFrames) * bytesPerFrame,
                             static_cast<uint32_t>(blockFrames) * bytesPerFrame);
        ++filled;
    }
    return filled;
}

uint32_t mixingThread(void*) {
    platformThreadSetName("qv-mixing");  // so that its share of the processor can be found
    while (!output.stopRequested.load()) {
        refillPlayedBlocks();
        platformSleepMs(pollIntervalMs);
    }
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

    // Block 0 is logged, but nobody hears it until the device's position moves.
    output.heardBlock.store(nothingHeard, std::memory_order_release);
    if (!waveOutCalls.startLoop(output.device, output.waveRing,
                                static_cast<uint32_t>(ringFrames) * bytesPerFrame)) {
        songStop(song);
        return false;
    }
    output.stopRequested.store(0);
#ifdef __EMSCRIPTEN__
    mixingTicker = platformTickerStart(mixingTick, nullptr, tickIntervalMs);
    return true;
#endif
    output.thread = platformThreadStart(mixingThread, nullptr, true);
    if (!output.thread) {
        // No thread would ever refill the ring: stop rather than loop two seconds for ever.
        songStop(song);
        return false;
    }
    return true;
}

bool songStop(Song* song) {
    if (!song) return false;
    output.stopRequested.store(1);
#ifdef __EMSCRIPTEN__
    platformTickerStop(mixingTicker);
    mixingTicker = nullptr;
#endif
    if (output.thread) {
        // The join returns as soon as the thread has seen the request (within one poll
        // interval) and left its loop, after the block fill it was in; nothing is released
        // before.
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
