#include "tools/xmrender/render.h"

#include <algorithm>
#include <cstring>

#include "audio/output.h"
#include "player/player.h"
#include "player/song.h"

namespace {

struct MemoryModule {
    const uint8_t* data;
    size_t size;
};

struct MemoryStream {
    const MemoryModule* module;
    size_t position;
};

void* memoryOpen(const void* name) {
    return new MemoryStream{static_cast<const MemoryModule*>(name), 0};
}
void memoryClose(void* stream) {
    delete static_cast<MemoryStream*>(stream);
}
int32_t memoryRead(void* destination, int32_t byteCount, void* stream) {
    auto* s = static_cast<MemoryStream*>(stream);
    if (byteCount <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(byteCount), s->module->size - s->position);
    if (n) std::memcpy(destination, s->module->data + s->position, n);
    s->position += n;
    return static_cast<int32_t>(n);
}
void memorySeek(void* stream, int32_t offset, uint8_t origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    int64_t base = origin == 0   ? 0
                   : origin == 1 ? static_cast<int64_t>(s->position)
                                 : static_cast<int64_t>(s->module->size);
    int64_t target = std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(s->module->size));
    s->position = static_cast<size_t>(target);
}
int32_t memoryTell(void* stream) {
    return static_cast<int32_t>(static_cast<MemoryStream*>(stream)->position);
}

// Pass counting: the song's own tick handler, watched for the order position going back.
// One record per render; a render runs on one thread, which finds its record here (renders on
// other threads have their own).
struct PassCount {
    TickHandler songTickHandler;
    uint64_t ticksDone;
    uint64_t passEndTick;  // tick at which the current pass ended; 0 while none has
    int32_t passesDone;
    int32_t passesWanted;
};
thread_local PassCount* passCount = nullptr;

void watchingTick(Song* song) {
    PassCount& c = *passCount;
    int32_t orderBefore = song->orderPosition;
    int32_t rowBefore = song->row;
    c.songTickHandler(song);
    ++c.ticksDone;
    // The tick that starts a row earlier in the song than the one before it begins a new
    // pass; the first time it reaches the wanted count, that tick is where the render ends.
    bool wentBack =
        song->orderPosition < orderBefore || (song->orderPosition == orderBefore && song->row < rowBefore);
    if (wentBack && ++c.passesDone == c.passesWanted) c.passEndTick = c.ticksDone;
}

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

Song* loadModuleBytes(const uint8_t* data, size_t size) {
    MemoryModule module = {data, size};  // read only while songLoad runs
    setStreamCallbacks(memoryOpen, memoryClose, memoryRead, memorySeek, memoryTell);
    return songLoad(&module, nullptr);
}

uint64_t renderSong(Song* song, RenderLimit limit, RenderSink sink, void* context) {
    if (!song) return 0;
    if (!playbackReset(song) || !outputAllocateRings(&song->output)) {
        playbackRelease(song);
        return 0;
    }
    constexpr uint64_t hour = 3600ull * mixRate;
    uint64_t maxFrames = limit.frames ? limit.frames : hour;
    PassCount count = {song->tickHandler, 0, 0, 0, limit.passes};
    PassCount* const outerCount = passCount;
    passCount = &count;
    const uint64_t& passEndTick = count.passEndTick;
    if (limit.passes > 0) song->tickHandler = watchingTick;

    uint64_t done = 0;
    while (done < maxFrames) {
        int32_t block = song->output.nextBlock;
        fillBlock(song);
        uint64_t end = std::min<uint64_t>(done + static_cast<uint64_t>(blockFrames), maxFrames);
        if (passEndTick) {
            // The pass ended at the start of tick passEndTick (counted from 1): every tick
            // before it lasted samplesPerTick frames, the tempo being fixed.
            uint64_t passEnd = (passEndTick - 1) * static_cast<uint64_t>(song->samplesPerTick);
            end = std::min(end, passEnd);
        }
        int32_t frames = static_cast<int32_t>(end - done);
        done = end;
        if (frames > 0) sink(song->output.waveRing + 2 * block * blockFrames, frames, done, context);
        if (passEndTick) break;
    }
    song->tickHandler = count.songTickHandler;
    passCount = outerCount;
    playbackRelease(song);
    return done;
}

std::vector<int16_t> renderToMemory(Song* song, RenderLimit limit) {
    std::vector<int16_t> pcm;
    renderSong(
        song, limit,
        [](const int16_t* p, int32_t frames, uint64_t, void* context) {
            auto* out = static_cast<std::vector<int16_t>*>(context);
            out->insert(out->end(), p, p + 2 * frames);
        },
        &pcm);
    return pcm;
}

void wavHeader(uint8_t header[44], uint64_t frames) {
    uint64_t dataBytes = std::min<uint64_t>(frames * 4, 0xFFFFFFFFull - 36);
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, static_cast<uint32_t>(36 + dataBytes));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, 2);
    put32(header + 24, mixRate);
    put32(header + 28, mixRate * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, static_cast<uint32_t>(dataBytes));
}
