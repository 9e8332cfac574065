// The block fill that turns sequencer ticks into mixed blocks, the one reset of a song to its
// start, and the position log with its getters. Nothing here talks to a device or starts a
// thread.
#include <cstring>

#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voice.h"
#include "platform/memory.h"
#include "player/player.h"
#include "player/sequencer.h"
#include "player/song.h"

namespace {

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

void resetChannels(Song* song) {
    // guard: the channel table has 32 records and the mixer hears voice slots 0..63 as
    // channel slots and their shadows; a module claiming more channels is held to 32.
    int32_t count = song->channelCount;
    if (count > channelCapacity) count = channelCapacity;
    if (count < 0) count = 0;
    std::memset(static_cast<void*>(song->channels), 0, sizeof(Channel) * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) song->channels[i].voice = &song->voices.voices[i];
}

// The log is read by the main thread while the mixing thread writes other entries of it.
// Every byte goes through an atomic access (free on the processors we run on; the compilers'
// builtins, since not every standard library we build with has std::atomic_ref), so the packed
// 6-byte layout stays while a racing read is still well defined. The stores release and the
// loads acquire: a reader that sees a byte of a rewritten entry also sees heardBlock already
// moved past it, and heardPosition then takes the newer entry instead.
void storeLogEntry(Song* song, int32_t block, uint8_t order, uint8_t row, int32_t timeMs) {
    uint8_t bytes[sizeof(PositionLogEntry)];
    bytes[0] = order;
    bytes[1] = row;
    std::memcpy(bytes + 2, &timeMs, sizeof timeMs);
    auto* entry = reinterpret_cast<uint8_t*>(&song->positionLog[block]);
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
    if (!song || !song->positionLog) return {0, 0, 0};
    const AudioOutput& output = song->output;
    for (;;) {
        int32_t block = output.heardBlock.load(std::memory_order_acquire);
        if (block == nothingHeard) return {-1, -1, 0};
        uint8_t bytes[sizeof(PositionLogEntry)];
        auto* entry = reinterpret_cast<uint8_t*>(&song->positionLog[block]);
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = __atomic_load_n(&entry[i], __ATOMIC_ACQUIRE);
        if (output.heardBlock.load(std::memory_order_relaxed) != block) continue;
        PositionLogEntry copy;
        std::memcpy(static_cast<void*>(&copy), bytes, sizeof bytes);
        return {copy.order, copy.row, copy.timeMs};
    }
}

}  // namespace

bool playbackReset(Song* song) {
    if (!song) return false;
    playbackRelease(song);
    voicePoolReset(&song->voices);
    resetSongPosition(song);
    resetChannels(song);
    outputReset(&song->output, fillSongBlock, song);
    song->positionLog =
        static_cast<PositionLogEntry*>(platformAllocZeroed(sizeof(PositionLogEntry) * blockCount));
    return song->positionLog != nullptr;
}

void playbackRelease(Song* song) {
    outputRelease(&song->output);
    platformFree(song->positionLog);
    song->positionLog = nullptr;
}

void fillSongBlock(void* user, int32_t block, float* span, int32_t frames) {
    Song* song = static_cast<Song*>(user);
    int32_t samplesLeft = song->samplesLeftInTick;
    for (int32_t done = 0; done < frames;) {
        if (samplesLeft == 0) {
            song->tickHandler(song);
            samplesLeft = song->samplesPerTick;
        }
        int32_t n = samplesLeft;
        if (n > frames - done) n = frames - done;
        mixVoices(&song->voices, span + 2 * done, n);
        done += n;
        samplesLeft -= n;
        // The product is single precision, the scaling double: a 882-frame tick adds 19 ms,
        // so the song clock runs a little slower than the sound, as the show expects.
        float seconds = static_cast<float>(n) * inverseRate;
        song->timeMs += static_cast<int32_t>(static_cast<double>(seconds) * 1000.0);
    }
    storeLogEntry(song, block, static_cast<uint8_t>(song->orderPosition), static_cast<uint8_t>(song->row),
                  song->timeMs);
    song->samplesLeftInTick = samplesLeft;
}

void fillBlock(Song* song) {
    outputFillBlock(&song->output);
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
