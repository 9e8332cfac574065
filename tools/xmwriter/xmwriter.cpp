// The Extended Module writer; see xmwriter.h.
#include "tools/xmwriter/xmwriter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A growing buffer of little-endian bytes: u16 writes the low byte first and u32 writes its low
// half first, so u32(0x12345678) appends 78 56 34 12.
struct Out {
    std::vector<uint8_t> bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v & 0xFF));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    }
    // A fixed-size text field, padded with zeros (or blanks) and cut to its size.
    void text(const std::string& s, size_t size, char pad = '\0') {
        // Takes exactly `size` bytes: "abc" in a 5-byte field gives a b c then two pad bytes, and
        // a longer string loses its tail.
        for (size_t i = 0; i < size; ++i) u8(uint8_t(i < s.size() ? s[i] : pad));
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Mask bit i marks a nonzero field, in the order note, instrument, volume, effect, param. A packed
// cell with only note 49 and instrument 1 gives mask 0x03 and the bytes 0x83 49 1. An empty packed
// cell is the single byte 0x80.
void packCell(Out& out, const XmCell& c, bool packed) {
    const uint8_t values[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    uint8_t mask = 0;
    for (int i = 0; i < 5; ++i)
        if (values[i] != 0) mask |= uint8_t(1 << i);
    // A note with bit 7 set cannot stand as a plain first byte: it needs the mask form.
    bool plain = !packed || mask == 0x1F;
    // The plain form is five bare bytes and is used unpacked, or packed with all five fields set.
    // A note with bit 7 would be read as a mask here, so it falls through to the mask form
    // instead.
    if (plain && (c.note & 0x80) == 0) {
        for (uint8_t v : values) out.u8(v);
        return;
    }
    // Unpacked but forced into the mask form, every field is still written, so the cell stays six
    // bytes long.
    if (!packed) mask = 0x1F;
    out.u8(uint8_t(0x80 | mask));
    for (int i = 0; i < 5; ++i)
        if (mask & (1 << i)) out.u8(values[i]);
}

void writePattern(Out& out, const XmPattern& p, int32_t channels) {
    Out data;
    // Raw bytes replace the generated data entirely. Cells missing from the end of `cells` are
    // written as empty cells. A pattern with no cells and no raw data gets zero data bytes.
    if (p.rawData) {
        data.bytes = *p.rawData;
    } else if (!p.cells.empty()) {
        size_t count = size_t(p.rows) * size_t(channels > 0 ? channels : 0);
        for (size_t i = 0; i < count; ++i)
            packCell(data, i < p.cells.size() ? p.cells[i] : XmCell{}, p.packed);
    }
    // The header is length (9 by default), packing type 0, row count and data size. Each can be
    // overridden independently, so the header may disagree with the data that follows.
    out.u32(p.rawHeaderLength.value_or(9));
    out.u8(0);
    out.u16(p.rawRowCount.value_or(uint16_t(p.rows)));
    out.u16(p.rawPackedSize.value_or(uint16_t(data.bytes.size())));
    out.bytes.insert(out.bytes.end(), data.bytes.begin(), data.bytes.end());
}

void writeEnvelopePoints(Out& out, const XmEnvelope& e) {
    // Always twelve points, each x then y. Absent points are zeros and points past the twelfth are
    // dropped.
    for (size_t i = 0; i < 12; ++i) {
        out.u16(i < e.points.size() ? e.points[i][0] : 0);
        out.u16(i < e.points.size() ? e.points[i][1] : 0);
    }
}

uint8_t pointCount(const XmEnvelope& e) {
    // The default count is capped at 12 to match the points actually written. rawPointCount
    // overrides it.
    return e.rawPointCount.value_or(uint8_t(e.points.size() > 12 ? 12 : e.points.size()));
}

// The stored bytes of a sample: plain values delta-coded in 8 or 16 bits.
std::vector<uint8_t> sampleBytes(const XmSample& s) {
    // Each stored value is its difference from the previous one, starting from 0. Values 100, 90,
    // 95 store 100, 0xFFF6, 5 in 16 bits; 8-bit samples keep only the low byte of each difference.
    if (s.rawData) return *s.rawData;
    Out out;
    int32_t previous = 0;
    for (int16_t v : s.values) {
        if (s.sixteenBit) {
            out.u16(uint16_t(int32_t(v) - previous));
        } else {
            out.u8(uint8_t(int32_t(v) - previous));
        }
        previous = v;
    }
    return out.bytes;
}

void writeInstrument(Out& out, const XmInstrument& ins) {
    size_t start = out.bytes.size();
    bool withSamples = !ins.samples.empty();
    // The header is 243 bytes with samples and 29 without. Padding and cutting below use this
    // size, not rawHeaderSize, so a raw size changes only the stored number.
    uint32_t headerSize = ins.headerSize.value_or(withSamples ? 243 : 29);
    out.u32(ins.rawHeaderSize.value_or(headerSize));
    out.text(ins.name, 22);
    out.u8(ins.type);
    out.u16(ins.rawSampleCount.value_or(uint16_t(ins.samples.size())));
    if (withSamples) {
        out.u32(ins.rawSampleHeaderSize.value_or(40));
        for (uint8_t n : ins.noteSamples) out.u8(n);
        writeEnvelopePoints(out, ins.volumeEnvelope);
        writeEnvelopePoints(out, ins.panningEnvelope);
        out.u8(pointCount(ins.volumeEnvelope));
        out.u8(pointCount(ins.panningEnvelope));
        out.u8(ins.volumeEnvelope.sustain);
        out.u8(ins.volumeEnvelope.loopStart);
        out.u8(ins.volumeEnvelope.loopEnd);
        out.u8(ins.panningEnvelope.sustain);
        out.u8(ins.panningEnvelope.loopStart);
        out.u8(ins.panningEnvelope.loopEnd);
        out.u8(ins.volumeEnvelope.type);
        out.u8(ins.panningEnvelope.type);
        out.u8(ins.vibratoType);
        out.u8(ins.vibratoSweep);
        out.u8(ins.vibratoDepth);
        out.u8(ins.vibratoRate);
        out.u16(ins.fadeout);
    }
    // Pad (or cut) the header to its declared size, as the loader seeks there.
    size_t end = start + headerSize;
    if (out.bytes.size() < end) out.zeros(end - out.bytes.size());
    if (out.bytes.size() > end) out.bytes.resize(end);
    if (!withSamples) return;

    std::vector<std::vector<uint8_t>> data;
    for (const XmSample& s : ins.samples) {
        uint32_t unit = s.sixteenBit ? 2 : 1;
        data.push_back(sampleBytes(s));
        // Lengths and loop points are stored in bytes: a 16-bit sample of 1000 values and loop
        // start 200 writes 2000 and 400.
        out.u32(s.rawLength.value_or(uint32_t(s.values.size()) * unit));
        out.u32(s.rawLoopStart.value_or(s.loopStart * unit));
        out.u32(s.rawLoopLength.value_or(s.loopLength * unit));
        out.u8(s.volume);
        out.u8(uint8_t(s.finetune));
        // The low two bits hold the loop mode and 0x10 marks 16-bit data.
        out.u8(s.rawType.value_or(uint8_t((s.loop & 3) | (s.sixteenBit ? 0x10 : 0))));
        out.u8(s.panning);
        out.u8(uint8_t(s.relativeNote));
        out.u8(0);
        out.text(s.name, 22);
    }
    // All sample headers come first, then all data in the same order, which is why each sample's
    // bytes are collected during the header loop.
    for (const std::vector<uint8_t>& d : data) out.bytes.insert(out.bytes.end(), d.begin(), d.end());
}

}  // namespace

std::vector<uint8_t> writeXm(const XmModule& m) {
    Out out;
    out.text(m.idText, 17);
    out.text(m.name, 20, ' ');
    out.u8(0x1A);
    out.text(m.trackerName, 20, ' ');
    out.u16(m.version);
    out.u32(m.rawHeaderSize.value_or(m.headerSize));
    out.u16(m.rawSongLength.value_or(uint16_t(m.orders.size())));
    out.u16(m.restartPosition);
    out.u16(m.channels);
    out.u16(m.rawPatternCount.value_or(uint16_t(m.patterns.size())));
    out.u16(m.rawInstrumentCount.value_or(uint16_t(m.instruments.size())));
    out.u16(m.flags);
    out.u16(m.speed);
    out.u16(m.bpm);
    // The order table is always 256 bytes, with unused entries zero.
    for (size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);
    // The header runs from offset 60 for headerSize bytes; the patterns follow it.
    size_t end = 60 + size_t(m.headerSize);
    // 60 is the size of the fields written before the header size: 17+20+1+20+2 bytes.
    if (out.bytes.size() < end) out.zeros(end - out.bytes.size());
    if (out.bytes.size() > end) out.bytes.resize(end);
    for (const XmPattern& p : m.patterns) writePattern(out, p, m.channels);
    for (const XmInstrument& ins : m.instruments) writeInstrument(out, ins);
    // truncateTo only shortens the file and never pads it.
    if (m.truncateTo && *m.truncateTo < out.bytes.size()) out.bytes.resize(*m.truncateTo);
    return out.bytes;
}

// The name is two letters and one octave digit: "C-4" gives 1+12*4+0 = 49 and "A#3" gives 1+36+10
// = 47. Unknown names and a missing digit give 0, and characters after the third are not looked at
// here.
uint8_t xmNote(const char* t) {
    static const char* names = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (std::strlen(t) < 3 || !std::isdigit(uint8_t(t[2]))) return 0;
    for (int i = 0; i < 12; ++i) {
        if (t[0] == names[2 * i] && t[1] == names[2 * i + 1]) return uint8_t(1 + 12 * (t[2] - '0') + i);
    }
    return 0;
}

namespace {

// An empty field also counts as blank.
bool isBlank(const std::string& f) {
    for (char c : f)
        if (c != '.' && c != '-') return false;
    return true;
}

// Accepts one or two characters that strtol reads completely as hex.
bool hexValue(const std::string& f, uint8_t* out) {
    if (f.empty() || f.size() > 2) return false;
    char* end = nullptr;
    long v = std::strtol(f.c_str(), &end, 16);
    if (*end != '\0') return false;
    *out = uint8_t(v);
    return true;
}

// Fields split on spaces are note, instrument, volume and effect, and fields not given stay zero.
// "C-4 01 40 A0F" gives note 49, instrument 1, volume 0x40, effect 10 with param 0x0F. The cell is
// written only on success.
bool parseChannel(const std::string& text, XmCell* cell) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    if (fields.size() > 4) return false;
    XmCell c;
    if (fields.size() > 0 && !isBlank(fields[0])) {
        if (fields[0] == "===") {
            c.note = xmKeyOff;
        } else {
            c.note = xmNote(fields[0].c_str());
            if (c.note == 0 || fields[0].size() != 3) return false;
        }
    }
    if (fields.size() > 1 && !isBlank(fields[1]) && !hexValue(fields[1], &c.instrument)) return false;
    if (fields.size() > 2 && !isBlank(fields[2]) && !hexValue(fields[2], &c.volume)) return false;
    if (fields.size() > 3 && !isBlank(fields[3])) {
        const std::string& e = fields[3];
        if (e.size() != 3) return false;
        // Effect kinds 0-9 map to 0-9 and letters A-Z (any case) map to 10-35, followed by a
        // two-digit hex param.
        char k = char(std::toupper(uint8_t(e[0])));
        if (k >= '0' && k <= '9') {
            c.effect = uint8_t(k - '0');
        } else if (k >= 'A' && k <= 'Z') {
            c.effect = uint8_t(10 + k - 'A');
        } else {
            return false;
        }
        if (!hexValue(e.substr(1), &c.param)) return false;
    }
    *cell = c;
    return true;
}

}  // namespace

// One line per row, with channels separated by '|'. A line with fewer bars leaves its later
// channels empty, and text past the last channel is ignored. The pattern is assigned only if every
// row parses.
bool parseXmPattern(const std::vector<std::string>& lines, int32_t channels, XmPattern* pattern) {
    if (channels <= 0) return false;
    XmPattern p;
    p.rows = int32_t(lines.size());
    p.cells.assign(size_t(p.rows) * size_t(channels), XmCell{});
    for (size_t r = 0; r < lines.size(); ++r) {
        const std::string& line = lines[r];
        size_t start = 0;
        for (int32_t c = 0; c < channels; ++c) {
            size_t bar = line.find('|', start);
            std::string part = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (!parseChannel(part, &p.cells[r * size_t(channels) + size_t(c)])) return false;
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
    *pattern = p;
    return true;
}

XmPattern xmPattern(int32_t channels, const std::vector<std::string>& lines) {
    XmPattern p;
    // Unreadable text ends the program instead of returning an error.
    if (!parseXmPattern(lines, channels, &p)) {
        std::fprintf(stderr, "xmPattern: unreadable pattern text\n");
        std::abort();
    }
    return p;
}

// Builds one 16-bit sample; every other instrument and sample field keeps its default.
XmInstrument xmSampleInstrument(std::vector<int16_t> values, uint8_t loop, uint32_t loopStart,
                                uint32_t loopLength, uint16_t fadeout) {
    XmInstrument instrument;
    XmSample sample;
    sample.sixteenBit = true;
    sample.values = std::move(values);
    sample.loop = loop;
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    instrument.samples.push_back(std::move(sample));
    instrument.fadeout = fadeout;
    return instrument;
}
