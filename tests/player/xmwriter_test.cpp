// The module writer: byte layout of the header, pattern packing, instruments and the
// delta-coded sample data, read back at the offsets of the file format.
#include "tools/xmwriter/xmwriter.h"

#include <gtest/gtest.h>

namespace {

// Reads a little-endian 16-bit value at a byte offset, the byte order of every multi-byte field
// the writer emits.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
// Little-endian 32-bit read built from two 16-bit reads, low half first.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return u16(b, at) | uint32_t(u16(b, at + 2)) << 16;
}

TEST(XmWriter, HeaderFieldsSitAtTheirOffsets) {
    XmModule m;
    m.channels = 6;
    m.restartPosition = 1;
    m.speed = 3;
    m.bpm = 140;
    m.orders = {1, 0, 1};
    m.patterns.resize(2);
    m.instruments.resize(1);
    std::vector<uint8_t> b = writeXm(m);
    // Header text at 0, 0x1A at 37, version at 58, and at 60 a header size counted from offset 60,
    // so patterns start at 60 + 276 = 336.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(u16(b, 58), 0x0104);
    EXPECT_EQ(u32(b, 60), 276u);
    // From 64: song length 3 from the orders, restart, channels, pattern count, instrument count,
    // flags (1 though the test sets none), speed, bpm, then the order table at 80.
    EXPECT_EQ(u16(b, 64), 3);
    EXPECT_EQ(u16(b, 66), 1);
    EXPECT_EQ(u16(b, 68), 6);
    EXPECT_EQ(u16(b, 70), 2);
    EXPECT_EQ(u16(b, 72), 1);
    EXPECT_EQ(u16(b, 74), 1);
    EXPECT_EQ(u16(b, 76), 3);
    EXPECT_EQ(u16(b, 78), 140);
    EXPECT_EQ(b[80], 1);
    EXPECT_EQ(b[82], 1);
    // Two empty patterns of 9 header bytes, then an instrument without samples (29 bytes).
    EXPECT_EQ(b.size(), 336u + 2 * 9 + 29);
    // Each pattern header is 9 bytes, with rows at +5 and packed size at +7, so the pattern data
    // starts at 345.
    EXPECT_EQ(u16(b, 336 + 5), 64);  // rows
    EXPECT_EQ(u16(b, 336 + 7), 0);   // packed size
}

TEST(XmWriter, PacksCellsWithTheMaskScheme) {
    XmModule m;
    m.channels = 2;
    m.orders = {0};
    m.patterns.push_back(xmPattern(2, {"C-4 01 40 A0F | --- .. .. ...", "=== .. .. K00 | B-7 80 FF 3FF"}));
    std::vector<uint8_t> b = writeXm(m);
    // A first byte with its high bit set is a mask whose bits 0 to 4 name which of note,
    // instrument, volume, effect type and parameter follow: 0x09 is note and effect type, with
    // note-off 97 and K as 20, and the zero parameter dropped.
    std::vector<uint8_t> expected = {
        49,          1,    0x40, 10, 0x0F,   // every value present: the plain five bytes
        0x80,                                // nothing present
        0x80 | 0x09, 97,   20,               // note and effect only
        96,          0x80, 0xFF, 3,  0xFF};  // B-7 = 96
    EXPECT_EQ(u16(b, 336 + 5), 2);
    ASSERT_EQ(u16(b, 336 + 7), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 345, b.end()), expected);
}

TEST(XmWriter, UnpackedCellsTakeFiveBytesAndHighNotesUseAMask) {
    XmModule m;
    m.channels = 1;
    m.orders = {0};
    XmPattern p;
    p.rows = 2;
    p.packed = false;
    // Note 200 has its high bit set and would read as a mask, so even unpacked it goes behind a
    // full mask 0x9F, while the empty cell stays five zeros.
    p.cells = {XmCell{}, XmCell{200, 0, 0, 0, 0}};
    m.patterns.push_back(p);
    std::vector<uint8_t> b = writeXm(m);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 345, b.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x9F, 200, 0, 0, 0, 0}));
}

TEST(XmWriter, SamplesAreDeltaCodedAndLoopsConvertedToBytes) {
    XmModule m;
    m.channels = 1;
    XmInstrument ins;
    ins.fadeout = 0x123;
    ins.volumeEnvelope.points = {{0, 64}, {4, 0}};
    ins.volumeEnvelope.type = 1;
    XmSample s8;
    s8.values = {16, 0, 5};
    XmSample s16;
    s16.sixteenBit = true;
    s16.values = {1000, -1000};
    s16.loop = XM_LOOP_PINGPONG;
    s16.loopStart = 1;
    s16.loopLength = 1;
    ins.samples = {s8, s16};
    m.instruments.push_back(ins);
    std::vector<uint8_t> b = writeXm(m);
    // The instrument header at 336 holds its size, sample count at +27, sample header size at +29,
    // envelope x, y pairs from +129, point count at +225, type at +233 and fade-out at +239.
    const size_t at = 336;
    EXPECT_EQ(u32(b, at), 243u);
    EXPECT_EQ(u16(b, at + 27), 2);
    EXPECT_EQ(u32(b, at + 29), 40u);
    EXPECT_EQ(u16(b, at + 129), 0);  // first volume point
    EXPECT_EQ(u16(b, at + 131), 64);
    EXPECT_EQ(u16(b, at + 133), 4);
    EXPECT_EQ(b[at + 225], 2);  // volume points
    EXPECT_EQ(b[at + 233], 1);  // volume type
    EXPECT_EQ(u16(b, at + 239), 0x123);
    // Two 40-byte sample headers follow; lengths and loops are in bytes, so the 16-bit sample's 2
    // values, loop start 1 and length 1 become 4, 2 and 2, and type 0x12 joins the 16-bit flag
    // with ping-pong.
    const size_t h = at + 243;
    EXPECT_EQ(u32(b, h), 3u);
    EXPECT_EQ(b[h + 14], 0);
    EXPECT_EQ(u32(b, h + 40), 4u);
    EXPECT_EQ(u32(b, h + 44), 2u);
    EXPECT_EQ(u32(b, h + 48), 2u);
    EXPECT_EQ(b[h + 54], 0x12);
    // The data holds differences from the previous value: 16, then 0 − 16 = 0xF0, then 5; next
    // 1000 as E8 03 and −1000 − 1000 = −2000 as 30 F8.
    const size_t d = h + 80;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + d, b.end()),
              (std::vector<uint8_t>{0x10, 0xF0, 0x05, 0xE8, 0x03, 0x30, 0xF8}));
}

TEST(XmWriter, RawOverridesAndTruncation) {
    XmModule m;
    // The raw fields override what the writer would derive: the id text, a song length of 300 with
    // no orders, and an instrument count lying past the cut to 70 bytes.
    m.idText = "Extended Module! ";
    m.rawSongLength = 300;
    m.rawInstrumentCount = 129;
    m.truncateTo = 70;
    std::vector<uint8_t> b = writeXm(m);
    ASSERT_EQ(b.size(), 70u);
    EXPECT_EQ(b[15], '!');
    EXPECT_EQ(u16(b, 64), 300);
}

TEST(XmWriter, PatternTextRejectsWhatItCannotRead) {
    XmPattern p;
    // Rejected in turn: H is no note letter, G is no hex digit, and # is no effect letter.
    EXPECT_FALSE(parseXmPattern({"H-4 01 .. ..."}, 1, &p));
    EXPECT_FALSE(parseXmPattern({"C-4 0G"}, 1, &p));
    EXPECT_FALSE(parseXmPattern({"C-4 01 40 #00"}, 1, &p));
    ASSERT_TRUE(parseXmPattern({"C#3 1F"}, 1, &p));
    // Notes count from 1 at C-0 in semitones, so C#3 is 1 + 36 + 1.
    EXPECT_EQ(p.cells[0].note, 1 + 36 + 1);
    EXPECT_EQ(p.cells[0].instrument, 0x1F);
}

}  // namespace
