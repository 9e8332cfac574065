/*
 * Serves a module held in a std::vector to the player through its stream callbacks: the vector's
 * address is the name handed to songLoad, memoryOpen wraps it with a read position, and read, seek
 * and tell move that position within the vector's bounds. loadBytes installs these callbacks
 * before every load; startSong and tick drive a song without a device, and simpleInstrument and
 * simpleModule build small module descriptions.
 */
#include "tests/player/module_fixture.h"

#include <cstring>

#include "audio/output.h"

namespace {

struct MemoryStream {
    const std::vector<uint8_t>* bytes;
    int32_t position;
};

void* memoryOpen(const void* name) {
    if (!name) return nullptr;
    return new MemoryStream{static_cast<const std::vector<uint8_t>*>(name), 0};
}
void memoryClose(void* stream) {
    delete static_cast<MemoryStream*>(stream);
}
int32_t memoryRead(void* destination, int32_t count, void* stream) {
    MemoryStream* s = static_cast<MemoryStream*>(stream);
    int32_t size = int32_t(s->bytes->size());
    if (count < 0) count = 0;
    // A read past the end returns what is left, 0 at the end, so a truncated module gives short
    // reads.
    if (s->position + count > size) count = size - s->position;
    if (count > 0) std::memcpy(destination, s->bytes->data() + s->position, size_t(count));
    s->position += count;
    return count;
}
void memorySeek(void* stream, int32_t offset, uint8_t origin) {
    MemoryStream* s = static_cast<MemoryStream*>(stream);
    int64_t size = int64_t(s->bytes->size());
    int64_t p = s->position;
    // Origins 0, 1 and 2 count from the start, the position and the end; the sum is held within
    // 0..size and computed in 64 bits, so offset plus position cannot overflow.
    if (origin == 0) p = offset;
    if (origin == 1) p += offset;
    if (origin == 2) p = size + offset;
    if (p > size) p = size;
    if (p < 0) p = 0;
    s->position = int32_t(p);
}
int32_t memoryTell(void* stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

}  // namespace

void useMemoryStreams() {
    setStreamCallbacks(memoryOpen, memoryClose, memoryRead, memorySeek, memoryTell);
}

Song* loadBytes(const std::vector<uint8_t>& bytes, SampleLoader sampleLoader) {
    useMemoryStreams();
    return songLoad(&bytes, sampleLoader);
}

void startSong(Song* song) {
    playbackReset(song);
}

void tick(Song* song) {
    song->tickHandler(song);
}

XmInstrument simpleInstrument(uint32_t length) {
    XmInstrument ins;
    XmSample s;
    // The ramp i % 100 - 50: index 0 holds -50 and index 63 holds 13.
    for (uint32_t i = 0; i < length; ++i) s.values.push_back(int16_t(int32_t(i % 100) - 50));
    ins.samples.push_back(s);
    return ins;
}

XmModule simpleModule(int32_t channels, std::vector<XmPattern> patterns) {
    XmModule m;
    m.channels = uint16_t(channels);
    // Each pattern gets one order, in turn.
    for (size_t i = 0; i < patterns.size(); ++i) m.orders.push_back(uint8_t(i));
    m.patterns = std::move(patterns);
    m.instruments.push_back(simpleInstrument());
    return m;
}
