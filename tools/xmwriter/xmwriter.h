// The Extended Module writer: turns a plain in-memory description of a module into the bytes
// of an XM file, version 0x0104, in the layout the player's loader reads.
//
// Used by the tune generator (which writes the intro's module), by the player's tests and by
// the fuzzer's seed generator. Lengths and loops in the description are in samples; the writer
// converts them to bytes. Sample values are plain and written delta-coded. Every count and size
// that the file stores can be overridden with a raw value (the `raw...` fields), and the result
// can be cut short, so that tests can build deliberately broken files.
//
// Plain library code with no state: any thread.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One pattern cell as the file stores it: note 0 none, 1..96 C-0..B-7, 97 key off.
struct XmCell {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t volume = 0;
    uint8_t effect = 0;
    uint8_t param = 0;
};

constexpr uint8_t xmKeyOff = 97;

struct XmPattern {
    int32_t rows = 64;
    // rows x channels cells, row-major; empty: the pattern is stored without data (packed
    // size 0), which the loader reads as empty cells.
    std::vector<XmCell> cells;
    bool packed = true;                           // mask-byte packing; false stores five bytes per cell
    std::optional<uint32_t> rawHeaderLength;      // default 9
    std::optional<uint16_t> rawRowCount;          // default rows
    std::optional<uint16_t> rawPackedSize;        // default the size of the data written
    std::optional<std::vector<uint8_t>> rawData;  // replaces the packed cells
};

struct XmEnvelope {
    std::vector<std::array<uint16_t, 2>> points;  // (tick, value), at most 12 are stored
    uint8_t sustain = 0;
    uint8_t loopStart = 0;
    uint8_t loopEnd = 0;
    uint8_t type = 0;                      // bit 0 on, bit 1 sustain, bit 2 loop
    std::optional<uint8_t> rawPointCount;  // default points.size()
};

enum XmLoop : uint8_t { XM_LOOP_NONE = 0, XM_LOOP_FORWARD = 1, XM_LOOP_PINGPONG = 2 };

struct XmSample {
    std::string name;
    std::vector<int16_t> values;  // plain values: -128..127 for 8-bit, full range for 16-bit
    bool sixteenBit = false;
    uint8_t loop = XM_LOOP_NONE;
    uint32_t loopStart = 0;   // samples
    uint32_t loopLength = 0;  // samples
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::optional<uint32_t> rawLength;            // bytes; default from values
    std::optional<uint32_t> rawLoopStart;         // bytes
    std::optional<uint32_t> rawLoopLength;        // bytes
    std::optional<uint8_t> rawType;               // the whole type byte
    std::optional<std::vector<uint8_t>> rawData;  // replaces the delta-coded data bytes
};

struct XmInstrument {
    std::string name;
    uint8_t type = 0;
    std::vector<XmSample> samples;
    std::array<uint8_t, 96> noteSamples{};  // sample slot per note
    XmEnvelope volumeEnvelope;
    XmEnvelope panningEnvelope;
    uint8_t vibratoType = 0;
    uint8_t vibratoSweep = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint16_t fadeout = 0;                         // as stored; the loader doubles it
    std::optional<uint32_t> headerSize;           // default 243 with samples, 29 without; padded to it
    std::optional<uint32_t> rawHeaderSize;        // stored in place of headerSize, layout unchanged
    std::optional<uint16_t> rawSampleCount;       // default samples.size()
    std::optional<uint32_t> rawSampleHeaderSize;  // default 40
};

struct XmModule {
    std::string name = "quorvex test";
    std::string trackerName = "xmwriter";
    uint16_t version = 0x0104;
    uint32_t headerSize = 276;
    uint16_t channels = 4;
    uint16_t restartPosition = 0;
    uint16_t flags = 1;  // bit 0: linear frequency table
    uint16_t speed = 6;
    uint16_t bpm = 125;
    std::vector<uint8_t> orders;  // the played orders; at most 256 are stored
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    std::optional<uint32_t> rawHeaderSize;       // stored in place of headerSize, layout unchanged
    std::optional<uint16_t> rawSongLength;       // default orders.size()
    std::optional<uint16_t> rawPatternCount;     // default patterns.size()
    std::optional<uint16_t> rawInstrumentCount;  // default instruments.size()
    std::string idText = "Extended Module: ";    // the identification text (17 bytes)
    std::optional<size_t> truncateTo;            // cut the result to this many bytes
};

// The module as the bytes of an XM file.
std::vector<uint8_t> writeXm(const XmModule& module);

// A pattern from text, one line per row, channels separated by '|', e.g.
//   "C-4 01 40 A0F | --- .. .. ..."
// Each channel: note (C-4, C#4, "---" none, "===" key off), instrument (hex, ".." none),
// volume column byte as stored (hex, ".." none), effect (one digit 0-9 or letter A-Z, so that
// K is 20) and parameter (two hex digits), "..." for none. Fields may be left off at the end
// of a channel. Returns false (and leaves `pattern` alone) on a line it cannot read.
bool parseXmPattern(const std::vector<std::string>& lines, int32_t channels, XmPattern* pattern);
// The same, for tests that want a pattern and fail loudly: an unreadable line aborts.
XmPattern xmPattern(int32_t channels, const std::vector<std::string>& lines);

// An instrument of one 16-bit sample over all notes, with the given loop (in samples).
XmInstrument xmSampleInstrument(std::vector<int16_t> values, uint8_t loop, uint32_t loopStart,
                                uint32_t loopLength, uint16_t fadeout = 0);

// A note number of the file (1 = C-0) from text such as "C-4"; 0 when it is not a note.
uint8_t xmNote(const char* text);
