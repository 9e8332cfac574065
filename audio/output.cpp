// The device half of the audio output: the loop on the wave-out device and the worker that
// refills the wave ring behind the device's play cursor.
#include "audio/output.h"

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/waveout.h"

const WaveOutCalls platformWaveOutCalls = {platformWaveOpen,  platformWaveStartLoop, platformWavePosition,
                                           platformWaveReset, platformWaveClose,     platformWaveWritten};
WaveOutCalls waveOutCalls = platformWaveOutCalls;

namespace {

constexpr int32_t bytesPerFrame = 4;
constexpr uint32_t pollIntervalMs = 5;

// A reading of the device's 32-bit byte count, taken into the 64-bit count of bytes played.
//
// Forward: a reading ahead of the last one (by less than 2^31 bytes: over three hours) is
// movement. So is one that crossed 2^32 by less than the ring's length: the count wrapped,
// which it does every 6.7 hours.
// Jitter: a reading at most a block behind the last is no movement, and the last reading
// stays the base. A device whose estimate of its own latency grows a little reads so;
// taken as a wrapped count, it would be a whole lap of the ring refilled over sound not yet
// played.
// Restart: a reading further behind (a Windows stream re-routed to a new default device,
// a resume from sleep) is a count that started again. It moves nothing and becomes the base;
// the next readings move the count on from it. Waiting for the count to pass the old reading
// instead would leave the ring unrefilled, the device looping its stale two seconds and the
// show's cues stalled, for as long as the show had run. A restart from a count above 2^31 to
// a small one looks like a forward step across 2^32, but one of hours: that is why a wrap
// must be short.
//
// What the getters report after a restart: the count started again, the sound did not; the
// device plays on through the ring from where it was. So playedBytes, the block under the
// cursor and heardBlock stay as they were: the getters go on giving the entry they gave, the
// song position never goes back, and from the next reading on it follows the device again,
// as far behind it as the device played between the last reading before the restart and
// the first after (a poll or so, plus the new count if it did not start from 0). Behind is
// the safe side: a block is then rewritten a little longer after the device played it, never
// before. Had the device started the ring over instead, the sound jumps once; each block is
// still refilled once a lap, so nothing plays stale for longer than the ring lasts.
void takeReading(AudioOutput* output, uint32_t position) {
    const uint32_t last = output->lastDevicePosition;
    const uint32_t ahead = position - last;  // modulo 2^32, as the two below
    const uint32_t behind = last - position;
    const uint32_t ringBytes = static_cast<uint32_t>(ringFrames) * bytesPerFrame;
    const uint32_t blockBytes = static_cast<uint32_t>(blockFrames) * bytesPerFrame;
    if (ahead < 0x80000000u && (position >= last || ahead < ringBytes)) {
        output->playedBytes += ahead;
        output->lastDevicePosition = position;
    } else if (behind > blockBytes) {
        output->lastDevicePosition = position;
    }
}

// The mixing thread's half of a refill: heardBlock moves on before the block behind it is
// rewritten, so the entry the getters read is never the one being written.
void refillNextBlock(AudioOutput* output) {
    int32_t heard = output->heardBlock.load(std::memory_order_relaxed) + 1;
    output->heardBlock.store(heard == blockCount ? 0 : heard, std::memory_order_release);
    const int32_t block = output->nextBlock;
    outputFillBlock(output);
    waveOutCalls.written(output->device, output->waveRing,
                         static_cast<uint32_t>(block * blockFrames) * bytesPerFrame,
                         static_cast<uint32_t>(blockFrames) * bytesPerFrame);
}

void closeDevice(AudioOutput* output) {
    if (!output->device) return;
    waveOutCalls.reset(output->device);
    waveOutCalls.close(output->device);
    output->device = nullptr;
}

// No device plays any more: the show goes on silent, as when no device opened at the start.
// The getters hold the entry they gave; if nothing had been heard yet, they give the start,
// so that the show leaves its boot screen instead of waiting for sound that will not come.
void goSilent(AudioOutput* output) {
    closeDevice(output);
    if (output->heardBlock.load(std::memory_order_relaxed) == nothingHeard)
        output->heardBlock.store(0, std::memory_order_release);
}

// Replaces a device whose position queries kept failing with the default device, opened
// afresh (a Windows stream whose device went away, a driver that lost its count). The new
// device starts the ring from its first frame, so the ring is brought up to block 0 first:
// the blocks from the one last heard to the ring's end are refilled, heardBlock moving on with
// them, and the device goes on from music mixed before the failure, one lap ahead of the last
// block heard at most. The song position the getters give moves forward with it, never back.
// A failing replacement is not replaced again: a device that plays but never tells where is
// no use, and silence is better than the same two seconds for ever.
void replaceDevice(AudioOutput* output) {
    closeDevice(output);
    output->positionFailing = false;
    if (output->replacementUnanswered) return goSilent(output);
    output->device = waveOutCalls.open(mixRate, 2);
    if (!output->device) return goSilent(output);
    while (output->nextBlock != 0) refillNextBlock(output);
    output->lastDevicePosition = 0;
    output->playedBytes = 0;
    if (!waveOutCalls.startLoop(output->device, output->waveRing,
                                static_cast<uint32_t>(ringFrames) * bytesPerFrame))
        return goSilent(output);
    output->replacementUnanswered = true;
}

// A failed position query. Now and then one fails (the device is busy); failing for longer
// than the ring lasts, the device has most likely gone (its stream lost, its driver reset)
// and loops whatever the ring held: it is replaced.
void positionQueryFailed(AudioOutput* output) {
    const int64_t now = outputClockMs();
    if (!output->positionFailing) {
        output->positionFailing = true;
        output->positionFailingSinceMs = now;
        return;
    }
    const int64_t ringMs = static_cast<int64_t>(ringFrames) * 1000 / mixRate;
    if (now - output->positionFailingSinceMs > ringMs) replaceDevice(output);
}

}  // namespace

int64_t platformOutputClockMs() {
    const int64_t counter = platformCounter();
    const int64_t frequency = platformCounterFrequency();
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}
int64_t (*outputClockMs)() = platformOutputClockMs;

int32_t refillPlayedBlocks(AudioOutput* output) {
    if (!output->device) return 0;  // silent: no device opened again
    uint32_t position;
    if (!waveOutCalls.position(output->device, &position)) {
        positionQueryFailed(output);
        return 0;
    }
    output->positionFailing = false;
    output->replacementUnanswered = false;
    takeReading(output, position);
    if (output->heardBlock.load(std::memory_order_relaxed) == nothingHeard) {
        // The device has started but its first frame has not reached the listener: the show's
        // first cue waits for it, so the getters go on reporting nothing heard.
        if (output->playedBytes == 0) return 0;
        output->heardBlock.store(0, std::memory_order_release);
    }
    const uint64_t frame = output->playedBytes / bytesPerFrame;
    const int32_t playing = static_cast<int32_t>(frame % static_cast<uint64_t>(ringFrames)) / blockFrames;
    int32_t filled = 0;
    while (output->nextBlock != playing) {
        refillNextBlock(output);
        ++filled;
    }
    return filled;
}

namespace {

void pollDevice(void* output) {
    refillPlayedBlocks(static_cast<AudioOutput*>(output));
}

}  // namespace

bool outputStart(AudioOutput* output) {
    output->device = waveOutCalls.open(mixRate, 2);
    if (!output->device) return false;
    // Without either ring there is nothing the device could play.
    if (!outputAllocateRings(output)) {
        outputStop(output);
        return false;
    }
    do outputFillBlock(output);
    while (output->nextBlock != 0);

    // Block 0 is filled, but nobody hears it until the device's position moves.
    output->heardBlock.store(nothingHeard, std::memory_order_release);
    if (!waveOutCalls.startLoop(output->device, output->waveRing,
                                static_cast<uint32_t>(ringFrames) * bytesPerFrame)) {
        outputStop(output);
        return false;
    }
    // A thread on the desktop, the page's timer on the web; named so that its share of the
    // processor can be found.
    output->worker = platformWorkerStart("qv-mixing", pollDevice, output, pollIntervalMs, true);
    if (!output->worker) {
        // Nothing would ever refill the ring: stop rather than loop two seconds for ever.
        outputStop(output);
        return false;
    }
    return true;
}

void outputStop(AudioOutput* output) {
    // Returns once the worker has left the refill it may be in; nothing is released before.
    platformWorkerStop(output->worker);
    output->worker = nullptr;
    // The device lets go of the wave ring before the ring is released.
    if (output->device) waveOutCalls.reset(output->device);
    outputRelease(output);
    if (output->device) waveOutCalls.close(output->device);
    output->device = nullptr;
}
