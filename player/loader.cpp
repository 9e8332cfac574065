// The Extended Module loader: reads a version 0x0104 module through the stream wrappers into
// the Song's patterns, instruments and 16-bit samples.
//
// The layout is read as the format gives it. Values that could take the player outside its
// records are refused or clamped here, once, so that the sequencer and the mixer can index
// without tests: see the "guard:" comments. A refused module gives false and leaves what was
// built attached to the song for songFree.
#include <cstring>

#include "platform/memory.h"
#include "player/sequencer.h"
#include "player/song.h"

namespace {

constexpr int32_t maxPatterns = 256;
constexpr int32_t maxInstruments = 128;
constexpr int32_t maxRows = 256;
constexpr int32_t maxEnvelopePoints = 12;
constexpr int32_t sampleHeaderBytes = 40;

// The stream with the file's size, which bounds every seek and every sample's data.
struct Reader {
    StreamHandle* stream;
    int64_t fileSize;
};

uint16_t le16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}
uint32_t le32(const uint8_t* b) {
    return uint32_t(le16(b)) | uint32_t(le16(b + 2)) << 16;
}

// Reads exactly `count` bytes; a stream that delivers fewer has ended early.
bool readExact(Reader& r, void* destination, int32_t count) {
    if (count <= 0) return true;
    return streamRead(destination, count, r.stream) == count;
}

// guard: every absolute seek is clamped to the file, so that sizes near 2^32 neither wrap
// the 32-bit offset nor point before the data.
void seekTo(Reader& r, int64_t position) {
    if (position < 0) position = 0;
    if (position > r.fileSize) position = r.fileSize;
    streamSeek(r.stream, int32_t(position), 0);
}

void* allocate(size_t bytes) {
    return platformAllocZeroed(bytes);
}

// Unpacks `count` cells from `size` bytes of packed data.
// guard: the packed size bounds the decoding as well as the cell count; cells that the data
// does not reach stay empty, and a cell cut off by the end keeps the values that were there.
void unpackCells(const uint8_t* data, int32_t size, PatternCell* cells, int32_t count) {
    int32_t at = 0;
    for (int32_t i = 0; i < count && at < size; ++i) {
        uint8_t values[5] = {};
        uint8_t b = data[at++];
        if (b & 0x80) {
            for (int32_t k = 0; k < 5; ++k)
                if ((b & (1 << k)) && at < size) values[k] = data[at++];
        } else {
            values[0] = b;
            for (int32_t k = 1; k < 5 && at < size; ++k) values[k] = data[at++];
        }
        PatternCell& cell = cells[i];
        cell.note = values[0];
        cell.instrument = values[1];
        cell.volume = values[2];
        cell.effect = values[3];
        cell.param = values[4];
        if (cell.note == 97) {
            cell.note = 255;
        } else if (cell.note > 97) {
            // guard: notes 98..255 name no key and would index past the 96-entry note map.
            cell.note = 0;
        }
        if (cell.instrument > 128) cell.instrument = 0;
    }
}

bool loadPattern(Reader& r, Song* song, Pattern* pattern) {
    uint8_t header[9];
    if (!readExact(r, header, 9)) return false;
    int32_t rows = le16(header + 5);
    int32_t packedSize = le16(header + 7);
    // guard: 1..256 rows. The position log keeps the row in 8 bits, and a pattern without
    // rows would leave the sequencer no row to play.
    if (rows < 1) rows = 1;
    if (rows > maxRows) rows = maxRows;
    pattern->rowCount = rows;
    int32_t count = rows * song->channelCount;
    pattern->cells = static_cast<PatternCell*>(allocate(size_t(count) * sizeof(PatternCell)));
    if (!pattern->cells) return false;
    if (packedSize == 0) return true;
    uint8_t* data = static_cast<uint8_t*>(allocate(size_t(packedSize)));
    if (!data) return false;
    bool complete = readExact(r, data, packedSize);
    if (complete) unpackCells(data, packedSize, pattern->cells, count);
    platformFree(data);
    return complete;
}

// guard: an envelope never indexes past its points, never divides by a backward step and
// never grows its 16.16 value past 64: at most 12 points, ticks that do not fall, values up
// to 64, and sustain or loop switched off when they name a point the envelope lacks.
void fixEnvelope(EnvelopePoint* points, uint8_t* count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                 uint8_t* type) {
    if (*count > maxEnvelopePoints) *count = maxEnvelopePoints;
    if (*count < 2) *type = 0;
    for (int32_t i = 0; i < maxEnvelopePoints; ++i) {
        if (points[i].value > 64) points[i].value = 64;
        if (i > 0 && i < *count && points[i].tick < points[i - 1].tick) points[i].tick = points[i - 1].tick;
    }
    if (sustain >= *count) *type &= uint8_t(~2);
    if (loopStart >= *count || loopEnd >= *count) *type &= uint8_t(~4);
}

void readEnvelope(const uint8_t* b, EnvelopePoint* points) {
    for (int32_t i = 0; i < maxEnvelopePoints; ++i) {
        points[i].tick = le16(b + 4 * i);
        points[i].value = le16(b + 4 * i + 2);
    }
}

// The instrument fields after the sample count: 4 + 96 + 48 + 48 + 16 bytes.
bool readInstrumentBody(Reader& r, Instrument* ins) {
    uint8_t b[212];
    if (!readExact(r, b, sizeof b)) return false;
    std::memcpy(ins->noteSamples, b + 4, 96);
    readEnvelope(b + 100, ins->volumeEnvelope);
    readEnvelope(b + 148, ins->panningEnvelope);
    const uint8_t* f = b + 196;
    ins->volumePoints = f[0];
    ins->panningPoints = f[1];
    ins->volumeSustain = f[2];
    ins->volumeLoopStart = f[3];
    ins->volumeLoopEnd = f[4];
    ins->panningSustain = f[5];
    ins->panningLoopStart = f[6];
    ins->panningLoopEnd = f[7];
    ins->volumeType = f[8];
    ins->panningType = f[9];
    ins->vibratoType = f[10];
    ins->vibratoSweep = f[11];
    ins->vibratoDepth = f[12];
    ins->vibratoRate = f[13];
    ins->fadeout = uint16_t(le16(f + 14) * 2);
    fixEnvelope(ins->volumeEnvelope, &ins->volumePoints, ins->volumeSustain, ins->volumeLoopStart,
                ins->volumeLoopEnd, &ins->volumeType);
    fixEnvelope(ins->panningEnvelope, &ins->panningPoints, ins->panningSustain, ins->panningLoopStart,
                ins->panningLoopEnd, &ins->panningType);
    return true;
}

// A sample header as the file gives it, with lengths and loops converted to samples.
// `budget` is the number of data bytes the file still holds for this instrument.
void readSampleHeader(const uint8_t* h, Sample* s, int64_t* budget) {
    uint32_t length = le32(h);
    uint32_t loopStart = le32(h + 4);
    uint32_t loopLength = le32(h + 8);
    s->volume = h[12];
    s->finetune = int8_t(h[13]);
    uint8_t type = h[14];
    s->panning = h[15];
    s->relativeNote = int8_t(h[16]);
    s->loopType = LOOP_NONE;
    s->bits = 8;
    if (type & 1) s->loopType = LOOP_FORWARD;
    if (type & 2) s->loopType = LOOP_PINGPONG;
    if (type & 0x10) s->bits = 16;
    // guard: a sample holds no more than the file has left, so its buffer is bounded by the
    // file's size and every value the mixer reads was in the file (or is the zero after it).
    if (int64_t(length) > *budget) length = uint32_t(*budget);
    if (s->loopType == LOOP_NONE) {
        loopStart = 0;
        loopLength = length;
    }
    if (s->bits == 16) {
        length >>= 1;
        loopStart >>= 1;
        loopLength >>= 1;
    }
    if (loopLength == 0) {
        loopStart = 0;
        loopLength = length;
        s->loopType = LOOP_NONE;
    }
    // guard: a loop lies inside the sample: one that starts at or past the end plays as no
    // loop, one that runs past the end is shortened to end with the sample. The guard value
    // after the loop then always falls within the 8 spare values.
    if (loopStart >= length) {
        loopStart = 0;
        loopLength = length;
        s->loopType = LOOP_NONE;
    } else if (uint64_t(loopStart) + loopLength > length) {
        loopLength = length - loopStart;
    }
    s->length = length;
    s->loopStart = int32_t(loopStart);
    s->loopLength = int32_t(loopLength);
    *budget -= int64_t(length) * (s->bits / 8);
}

// Reads (or asks the sample loader for) one sample's data and converts it to 16-bit values.
bool loadSampleData(Reader& r, Song* song, Sample* s, int32_t instrumentIndex, int32_t sampleIndex) {
    int32_t stored = int32_t(s->length * (s->bits / 8));
    uint8_t* buffer = static_cast<uint8_t*>(allocate(size_t(s->length) * 2 + 16));
    if (!buffer) return false;
    if (song->sampleLoader) {
        song->sampleLoader(buffer, stored, s->bits, instrumentIndex, sampleIndex);
        streamSeek(r.stream, stored, 1);
    } else {
        // A short read leaves the rest of the buffer zero: the file's size bounded the length,
        // so only a stream that misreports its size gets here.
        streamRead(buffer, stored, r.stream);
    }
    int16_t* data = s->data;
    if (s->bits == 8) {
        for (uint32_t i = 0; i < s->length; ++i) data[i] = int16_t(int8_t(buffer[i]) * 256);
    } else {
        for (uint32_t i = 0; i < s->length; ++i) data[i] = int16_t(le16(buffer + 2 * i));
    }
    platformFree(buffer);
    s->bits = 16;
    if (!song->sampleLoader) {
        uint16_t previous = 0;
        for (uint32_t i = 0; i < s->length; ++i) {
            previous = uint16_t(previous + uint16_t(data[i]));
            data[i] = int16_t(previous);
        }
    }
    // The mixer interpolates one value past the loop end: give it the value the loop goes on
    // with (the first for a forward loop, the last again for a ping-pong one).
    int32_t end = s->loopStart + s->loopLength;
    if (s->loopType == LOOP_FORWARD) data[end] = data[s->loopStart];
    if (s->loopType == LOOP_PINGPONG) data[end] = data[end - 1];
    return true;
}

bool loadInstrument(Reader& r, Song* song, int32_t index) {
    Instrument* ins = &song->instruments[index];
    int64_t start = streamTell(r.stream);
    uint8_t b[4];
    if (!readExact(r, b, 4)) return false;
    int64_t size = le32(b);
    streamSeek(r.stream, 23, 1);
    if (!readExact(r, b, 2)) return false;
    int32_t sampleCount = le16(b);
    if (sampleCount > 16) return false;
    ins->sampleCount = sampleCount;
    for (int32_t s = sampleCount; s < 16; ++s) ins->samples[s] = &emptySample;
    if (sampleCount == 0) {
        seekTo(r, start + size);
        return true;
    }
    if (!readInstrumentBody(r, ins)) return false;
    seekTo(r, start + size);

    uint8_t headers[16 * sampleHeaderBytes];
    if (!readExact(r, headers, sampleCount * sampleHeaderBytes)) return false;
    int64_t budget = r.fileSize - streamTell(r.stream);
    for (int32_t s = 0; s < sampleCount; ++s) {
        Sample* sample = static_cast<Sample*>(allocate(sizeof(Sample)));
        if (!sample) return false;
        ins->samples[s] = sample;
        readSampleHeader(headers + s * sampleHeaderBytes, sample, &budget);
        if (sample->length > 0) {
            sample->data = static_cast<int16_t*>(allocate(size_t(sample->length) * 2 + 16));
            if (!sample->data) return false;
        }
    }
    for (int32_t s = 0; s < sampleCount; ++s) {
        Sample* sample = ins->samples[s];
        if (sample->length > 0 && !loadSampleData(r, song, sample, index, s)) return false;
    }
    return true;
}

}  // namespace

bool loadExtendedModule(Song* song, StreamHandle* stream) {
    if (!song || !stream) return false;
    Reader r{stream, 0};
    streamSeek(stream, 0, 2);
    r.fileSize = streamTell(stream);
    if (r.fileSize < 0) r.fileSize = 0;
    streamSeek(stream, 0, 0);

    char id[17];
    if (!readExact(r, id, 17) || std::memcmp(id, "Extended Module: ", 17) != 0) return false;
    song->tickHandler = songTick;
    song->initialGlobalVolume = 64;

    seekTo(r, 60);
    uint8_t h[276];
    if (!readExact(r, h, sizeof h)) return false;
    int64_t headerSize = le32(h);
    int32_t songLength = le16(h + 4);
    int32_t restart = le16(h + 6);
    int32_t channelCount = le16(h + 8);
    int32_t filePatterns = le16(h + 10);
    int32_t instrumentCount = le16(h + 12);
    int32_t bpm = int16_t(le16(h + 18));
    // guard: refused, as the records cannot hold them: more channels than the channel table
    // and the voice pool's pairs, none at all, more patterns than an order entry can name,
    // more instruments than a cell can name.
    if (channelCount < 1 || channelCount > channelCapacity) return false;
    if (filePatterns > maxPatterns || instrumentCount > maxInstruments) return false;
    // guard: clamped so that every played order names a pattern the song has: 1..256 orders,
    // and a restart position inside them (the start, as an out-of-range restart means).
    if (songLength < 1) songLength = 1;
    if (songLength > 256) songLength = 256;
    if (restart >= songLength) restart = 0;
    // guard: a tempo of 0 would give ticks of infinite length, a negative one none at all.
    if (bpm < 32) bpm = 32;
    if (bpm > 1000) bpm = 1000;
    song->songLength = int16_t(songLength);
    song->restartPosition = int16_t(restart);
    song->channelCount = int16_t(channelCount);
    song->flags = le16(h + 14);
    song->defaultSpeed = int16_t(le16(h + 16));
    song->defaultBpm = int16_t(bpm);
    std::memcpy(song->orders, h + 20, 256);

    seekTo(r, 60 + headerSize);
    int32_t used = 0;
    for (int32_t i = 0; i < songLength; ++i)
        if (song->orders[i] + 1 > used) used = song->orders[i] + 1;
    song->usedPatterns = used;
    int32_t patternCount = used > filePatterns ? used : filePatterns;
    song->patterns = static_cast<Pattern*>(allocate(size_t(patternCount) * sizeof(Pattern)));
    if (!song->patterns) return false;
    song->patternCount = patternCount;
    for (int32_t p = 0; p < filePatterns; ++p)
        if (!loadPattern(r, song, &song->patterns[p])) return false;
    for (int32_t p = filePatterns; p < used; ++p) {
        Pattern& pattern = song->patterns[p];
        pattern.rowCount = 64;
        pattern.cells = static_cast<PatternCell*>(allocate(size_t(64 * channelCount) * sizeof(PatternCell)));
        if (!pattern.cells) return false;
    }

    if (instrumentCount > 0) {
        song->instruments = static_cast<Instrument*>(allocate(size_t(instrumentCount) * sizeof(Instrument)));
        if (!song->instruments) return false;
    }
    song->instrumentCount = int16_t(instrumentCount);
    for (int32_t i = 0; i < instrumentCount; ++i)
        if (!loadInstrument(r, song, i)) return false;
    return true;
}
