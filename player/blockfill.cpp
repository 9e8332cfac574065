// The offline half of the audio output: the output record, the one reset of a song to its
// start, the block fill and the position log with its getters. Nothing here talks to a
// device or starts a thread.
#include <cstring>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voice.h"
#include "platform/memory.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song.h"

int32_t blockFrames;
int32_t ringFrames;
int32_t blockCount;
float inverseRate;
int32_t rampLength;
float inverseRampLength;

OutputState output = {};  // nothing set up, nothing playing: all null, zero and false

bool (*outputStopHook)(Song* song) = nullptr;

namespace {

constexpr int32_t bytesPerFrame = 4;

void computeDerivedSizes() {
    blockFrames = (mixRate * 20 / 1000 + 3) / 4 * 4;
    ringFrames = blockFrames * (bufferMs / 20) * 2;
    blockCount = ringFrames / blockFrames;
    inverseRate = 1.0f / static_cast<float>(mixRate);
    rampLength = mixRate * 128 / 44100;
    inverseRampLength = 1.0f / static_cast<float>(rampLength);
}

void resetVoicePool() {
    std::memset(static_cast<void*>(voicePool), 0, sizeof voicePool);
    for (int32_t i = 0; i < voicePoolSize; ++i) {
        voicePool[i].slot = i;
        voicePool[i].stepInt = 1;
    }
}

void resetSongPosition(Song* song) {
    song->globalVolume = song->initialGlobalVolume;
    song->speed = song->defaultSpeed;
    song->row = 0;
    song->orderPosition = 0;
    song->tick = 0;
    song->samplesLeftInTick = 0;
    song->timeMs = 0;
    song->nextRow = -1;
    song->nextOrder = -1;
    setTempo(song, song->defaultBpm);
}

void resetChannels(const Song* song) {
    // guard: the channel table has 32 records and the mixer hears voice slots 0..63 as
    // channel slots and their shadows; a module claiming more channels is held to 32.
    int32_t count = song->channelCount;
    if (count > channelCapacity) count = channelCapacity;
    if (count < 0) count = 0;
    std::memset(static_cast<void*>(channels), 0, sizeof(Channel) * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) channels[i].voice = &voicePool[i];
}

// The log is read by the main thread while the mixing thread writes other entries of it.
// Every byte goes through an atomic access (free on the processors we run on; the compilers'
// builtins, since not every standard library we build with has std::atomic_ref), so the packed
// 6-byte layout stays while a racing read is still well defined. The stores release and the
// loads acquire: a reader that sees a byte of a rewritten entry also sees heardBlock already
// moved past it, and heardPosition then takes the newer entry instead.
void storeLogEntry(int32_t block, uint8_t order, uint8_t row, int32_t timeMs) {
    uint8_t bytes[sizeof(PositionLogEntry)];
    bytes[0] = order;
    bytes[1] = row;
    std::memcpy(bytes + 2, &timeMs, sizeof timeMs);
    auto* entry = reinterpret_cast<uint8_t*>(&output.positionLog[block]);
    for (size_t i = 0; i < sizeof bytes; ++i) __atomic_store_n(&entry[i], bytes[i], __ATOMIC_RELEASE);
}

// What the getters report.
struct HeardPosition {
    int32_t order;
    int32_t row;
    int32_t timeMs;
};

// The entry of the block being heard. heardBlock moves on before the entry behind it is
// rewritten; if it moved while we copied, the copy may be torn, so take the newer one. With
// nothing set up, zeros; before the device has played anything, the position before the start.
HeardPosition heardPosition(const Song* song) {
    if (!song || !output.positionLog) return {0, 0, 0};
    for (;;) {
        int32_t block = output.heardBlock.load(std::memory_order_acquire);
        if (block == nothingHeard) return {-1, -1, 0};
        uint8_t bytes[sizeof(PositionLogEntry)];
        auto* entry = reinterpret_cast<uint8_t*>(&output.positionLog[block]);
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = __atomic_load_n(&entry[i], __ATOMIC_ACQUIRE);
        if (output.heardBlock.load(std::memory_order_relaxed) != block) continue;
        PositionLogEntry copy;
        std::memcpy(static_cast<void*>(&copy), bytes, sizeof bytes);
        return {copy.order, copy.row, copy.timeMs};
    }
}

}  // namespace

bool outputReset(Song* song) {
    if (!song) return false;
    outputRelease();
    computeDerivedSizes();
    resetVoicePool();
    resetSongPosition(song);
    resetChannels(song);
    output.currentSong = song;
    output.nextBlock = 0;
    output.heardBlock.store(0, std::memory_order_relaxed);
    output.blocksFilled.store(0, std::memory_order_relaxed);
    // The device counts from 0 again when its loop starts.
    output.lastDevicePosition = 0;
    output.playedBytes = 0;
    output.positionFailing = false;
    output.replacementUnanswered = false;
    output.positionLog =
        static_cast<PositionLogEntry*>(platformAllocZeroed(sizeof(PositionLogEntry) * blockCount));
    return output.positionLog != nullptr;
}

bool outputAllocateRings() {
    output.waveRing =
        static_cast<int16_t*>(platformAllocZeroed(static_cast<size_t>(ringFrames) * bytesPerFrame));
    output.floatRingBlock = platformAllocZeroed(static_cast<size_t>(ringFrames) * 2 * sizeof(float) + 256);
    if (!output.waveRing || !output.floatRingBlock) return false;
    auto address = reinterpret_cast<uintptr_t>(output.floatRingBlock);
    output.floatRing = reinterpret_cast<float*>((address + 15) & ~static_cast<uintptr_t>(15));
    return true;
}

void outputRelease() {
    platformFree(output.floatRingBlock);
    output.floatRingBlock = nullptr;
    output.floatRing = nullptr;
    platformFree(output.waveRing);
    output.waveRing = nullptr;
    output.currentSong = nullptr;
    platformFree(output.positionLog);
    output.positionLog = nullptr;
    output.nextBlock = 0;
    output.heardBlock.store(0);
}

void fillBlock() {
    Song* song = output.currentSong;
    int32_t start = output.nextBlock * blockFrames;
    float* block = output.floatRing + 2 * start;
    std::memset(block, 0, sizeof(float) * 2 * static_cast<size_t>(blockFrames));

    int32_t samplesLeft = song->samplesLeftInTick;
    for (int32_t done = 0; done < blockFrames;) {
        if (samplesLeft == 0) {
            song->tickHandler(song);
            samplesLeft = song->samplesPerTick;
        }
        int32_t n = samplesLeft;
        if (n > blockFrames - done) n = blockFrames - done;
        mixVoices(block + 2 * done, n);
        done += n;
        samplesLeft -= n;
        // The product is single precision, the scaling double: a 882-frame tick adds 19 ms,
        // so the song clock runs a little slower than the sound, as the show expects.
        float seconds = static_cast<float>(n) * inverseRate;
        song->timeMs += static_cast<int32_t>(static_cast<double>(seconds) * 1000.0);
    }
    storeLogEntry(output.nextBlock, static_cast<uint8_t>(song->orderPosition),
                  static_cast<uint8_t>(song->row), song->timeMs);
    song->samplesLeftInTick = samplesLeft;
    convertBlock(output.waveRing + 2 * start, block, blockFrames);
    output.nextBlock = output.nextBlock + 1 == blockCount ? 0 : output.nextBlock + 1;
    output.blocksFilled.fetch_add(1, std::memory_order_release);
}

int32_t songGetOrder(Song* song) {
    return heardPosition(song).order;
}

int32_t songGetRow(Song* song) {
    return heardPosition(song).row;
}

int32_t songGetTime(Song* song) {
    return heardPosition(song).timeMs;
}
