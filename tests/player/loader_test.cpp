// The module loader: the header check, patterns, instruments, sample conversion and loop
// guards, the sample loader, and how every kind of broken module is refused or clamped.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/output.h"
#include "tests/player/module_fixture.h"

namespace {

// Owns a loaded song for one scope and frees it through songFree when the scope ends, so a refused
// load in an EXPECT_FALSE, or an ASSERT that returns early, still releases what loaded; converting
// to bool tells whether the load gave a song.
struct SongPtr {
    Song* song;
    explicit SongPtr(Song* s) : song(s) {}
    ~SongPtr() { songFree(song); }
    Song* operator->() const { return song; }
    explicit operator bool() const { return song != nullptr; }
};

// A module of one channel and no patterns whose only instrument has the given sample as its only
// sample.
XmModule oneSample(const XmSample& s) {
    XmModule m = simpleModule(1, {});
    m.instruments[0].samples = {s};
    return m;
}

// Dereferences instrument 0's first sample pointer without a check, so the song must have loaded.
const Sample& firstSample(const SongPtr& song) {
    return *song->instruments[0].samples[0];
}

// Flips the low bit of each of the first 17 bytes in turn: the unchanged bytes load, and every
// one-bit change must be refused, so the check ignores none of those bytes.
TEST(Loader, EveryByteOfTheIdentificationCounts) {
    std::vector<uint8_t> good = writeXm(simpleModule(2, {}));
    ASSERT_TRUE(SongPtr(loadBytes(good)));
    for (size_t i = 0; i < 17; ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0x01;
        EXPECT_FALSE(SongPtr(loadBytes(bad))) << "byte " << i;
    }
}

// Four orders over two patterns: the loader copies length, restart, speed, bpm and orders as
// given, and fills in flags 1 (the test sets none), global volume 64 and songTick as the tick
// handler.
TEST(Loader, HeaderValuesAndOrders) {
    XmModule m = simpleModule(4, {XmPattern{}, XmPattern{}});
    m.orders = {1, 0, 1, 1};
    m.restartPosition = 2;
    m.speed = 5;
    m.bpm = 140;
    SongPtr song(loadBytes(writeXm(m)));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->songLength, 4);
    EXPECT_EQ(song->restartPosition, 2);
    EXPECT_EQ(song->channelCount, 4);
    EXPECT_EQ(song->usedPatterns, 2);
    EXPECT_EQ(song->patternCount, 2);
    EXPECT_EQ(song->instrumentCount, 1);
    EXPECT_EQ(song->flags, 1);
    EXPECT_EQ(song->defaultSpeed, 5);
    EXPECT_EQ(song->defaultBpm, 140);
    EXPECT_EQ(song->orders[0], 1);
    EXPECT_EQ(song->initialGlobalVolume, 64);
    EXPECT_EQ(song->tickHandler, &songTick);
}

// Sixteen samples is the most an instrument may have; a seventeenth copy fails the whole load, not
// just the extra sample.
TEST(Loader, SixteenSamplesLoadSeventeenFail) {
    XmModule m = simpleModule(1, {});
    m.instruments[0].samples.assign(16, simpleInstrument(4).samples[0]);
    SongPtr sixteen(loadBytes(writeXm(m)));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->instruments[0].sampleCount, 16);
    m.instruments[0].samples.push_back(m.instruments[0].samples[0]);
    EXPECT_FALSE(SongPtr(loadBytes(writeXm(m))));
}

// Only pattern 0 is stored, yet order 3 names pattern 3, so the song gets four patterns, the
// highest order plus one; the missing three come out as 64 empty rows.
TEST(Loader, EmptyAndMissingPatterns) {
    XmPattern empty;  // no cells: stored with packed size 0
    empty.rows = 32;
    XmModule m = simpleModule(2, {empty});
    m.rawPatternCount = 1;
    m.orders = {0, 3};
    SongPtr song(loadBytes(writeXm(m)));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->patternCount, 4);
    EXPECT_EQ(song->patterns[0].rowCount, 32);
    for (int32_t p = 1; p < 4; ++p) EXPECT_EQ(song->patterns[p].rowCount, 64);
    // Two channels, so each pattern holds rowCount * 2 cells, and every one of them must be zero,
    // stored or made up.
    for (int32_t p = 0; p < 4; ++p)
        for (int32_t i = 0; i < song->patterns[p].rowCount * 2; ++i) {
            const PatternCell& c = song->patterns[p].cells[i];
            ASSERT_EQ(c.note | c.instrument | c.volume | c.effect | c.param, 0);
        }
}

// The same four cells go through both ways of storing a pattern: note 97 becomes 255, note 98
// becomes 0, instrument 200 becomes 0 while 128 stays, and volume and parameter bytes pass
// unchanged.
TEST(Loader, CellValuesPackedAndPlain) {
    for (bool packed : {true, false}) {
        XmPattern p;
        p.rows = 2;
        p.packed = packed;
        p.cells = {{97, 200, 0x40, 10, 0x0F}, {96, 128, 0, 0, 0}, {98, 1, 0, 0, 0}, {0, 0, 0xFF, 0, 0x55}};
        SongPtr song(loadBytes(writeXm(simpleModule(2, {p}))));
        ASSERT_TRUE(song);
        const PatternCell* c = song->patterns[0].cells;
        EXPECT_EQ(c[0].note, 255);  // key off
        EXPECT_EQ(c[0].instrument, 0);
        EXPECT_EQ(c[0].volume, 0x40);
        EXPECT_EQ(c[0].effect, 10);
        EXPECT_EQ(c[0].param, 0x0F);
        EXPECT_EQ(c[1].note, 96);
        EXPECT_EQ(c[1].instrument, 128);
        EXPECT_EQ(c[2].note, 0);  // 98 names no key
        EXPECT_EQ(c[2].instrument, 1);
        EXPECT_EQ(c[3].volume, 0xFF);
        EXPECT_EQ(c[3].param, 0x55);
    }
}

// The raw bytes are deltas: 0x10 gives 16, 16 + 0xF0 wraps to 0, then 0 + 5 gives 5; each is
// widened to 16 bits by a factor of 256, giving 4096, 0 and 1280.
TEST(Loader, EightBitDeltaExampleIsWidened) {
    XmSample s;
    s.rawData = std::vector<uint8_t>{0x10, 0xF0, 0x05};
    s.rawLength = 3;
    SongPtr song(loadBytes(writeXm(oneSample(s))));
    ASSERT_TRUE(song);
    const Sample& got = firstSample(song);
    ASSERT_EQ(got.length, 3u);
    EXPECT_EQ(got.bits, 16);
    EXPECT_EQ(got.data[0], 4096);
    EXPECT_EQ(got.data[1], 0);
    EXPECT_EQ(got.data[2], 1280);
    EXPECT_EQ(got.data[3], 0);  // nothing after an unlooped sample
    EXPECT_EQ(got.loopType, LOOP_NONE);
    // An unlooped sample reports a loop spanning the whole sample: start 0, length 3.
    EXPECT_EQ(got.loopStart, 0);
    EXPECT_EQ(got.loopLength, 3);
}

// Sixteen-bit values load without widening; the loop covers indices 1 and 2, so index 3, the first
// after the loop end, loses its -32768 to the value at index 1.
TEST(Loader, SixteenBitHeaderFieldsInSamples) {
    XmSample s;
    s.sixteenBit = true;
    s.values = {1000, -1000, 32767, -32768, 5};
    s.loop = XM_LOOP_FORWARD;
    s.loopStart = 1;
    s.loopLength = 2;
    s.volume = 40;
    s.finetune = -24;
    s.panning = 200;
    s.relativeNote = -12;
    XmModule m = oneSample(s);
    m.instruments[0].fadeout = 0x9000;  // doubled in 16 bits
    SongPtr song(loadBytes(writeXm(m)));
    ASSERT_TRUE(song);
    const Sample& got = firstSample(song);
    EXPECT_EQ(got.length, 5u);
    EXPECT_EQ(got.loopStart, 1);
    EXPECT_EQ(got.loopLength, 2);
    EXPECT_EQ(got.volume, 40);
    EXPECT_EQ(got.finetune, -24);
    EXPECT_EQ(got.panning, 200);
    EXPECT_EQ(got.relativeNote, -12);
    EXPECT_EQ(got.data[0], 1000);
    EXPECT_EQ(got.data[1], -1000);
    EXPECT_EQ(got.data[2], 32767);
    EXPECT_EQ(got.data[3], -1000);  // the guard after the loop end copies the loop start
    EXPECT_EQ(got.data[4], 5);
    // 0x9000 doubled is 0x12000, of which 16 bits keep 0x2000.
    EXPECT_EQ(song->instruments[0].fadeout, 0x2000);
    // Slots past the loaded samples point at the shared emptySample rather than being null.
    EXPECT_EQ(song->instruments[0].samples[1], &emptySample);
    EXPECT_EQ(song->instruments[0].samples[15], &emptySample);
}

// Loop types and the guard value after the loop end.
struct LoopCase {
    const char* what;
    // The loop bits of the raw sample type: 1 forward, 2 ping-pong, and 3 also loads as ping-pong.
    uint8_t typeBits;
    uint32_t loopStart, loopLength;  // samples
    // What the loaded sample must report: its loop type, start and length.
    uint8_t loopType;
    int32_t start, length;
    // The index checked after loading, the one just past the loop or the sample.
    int32_t guardIndex;
    int32_t guardFrom;  // index whose value the guard copies; -1: stays 0
};

TEST(Loader, LoopsAndTheirGuardValues) {
    const LoopCase cases[] = {
        {"forward 4..132 copies value 4", 1, 4, 128, LOOP_FORWARD, 4, 128, 132, 4},
        {"ping-pong copies the last loop value", 2, 10, 20, LOOP_PINGPONG, 10, 20, 30, 29},
        {"both bits loop ping-pong", 3, 10, 20, LOOP_PINGPONG, 10, 20, 30, 29},
        {"forward of length 0 does not loop", 1, 50, 0, LOOP_NONE, 0, 132, 132, -1},
        {"no loop spans the sample", 0, 7, 9, LOOP_NONE, 0, 132, 132, -1},
        {"loop past the end is shortened", 1, 100, 500, LOOP_FORWARD, 100, 32, 132, 100},
        {"loop starting past the end is dropped", 2, 200, 10, LOOP_NONE, 0, 132, 132, -1},
        {"loop fields near 2^32 are dropped", 1, 0xFFFFFFF0u, 0x20, LOOP_NONE, 0, 132, 132, -1},
    };
    for (const LoopCase& c : cases) {
        XmSample s;
        // Values i - 60 for 132 indices, so the value expected at any index follows from the index
        // alone.
        for (int i = 0; i < 132; ++i) s.values.push_back(int16_t(i - 60));
        s.rawType = c.typeBits;
        s.rawLoopStart = c.loopStart;
        s.rawLoopLength = c.loopLength;
        SongPtr song(loadBytes(writeXm(oneSample(s))));
        ASSERT_TRUE(song) << c.what;
        const Sample& got = firstSample(song);
        EXPECT_EQ(got.loopType, c.loopType) << c.what;
        EXPECT_EQ(got.loopStart, c.start) << c.what;
        EXPECT_EQ(got.loopLength, c.length) << c.what;
        // Index k holds (k - 60) * 256: the forward loop 4..132 copies index 4, so index 132 must
        // hold (4 - 60) * 256 = -14336; where nothing is copied the value past the end stays 0. A
        // loop of 100 + 500 past the 132 values is cut to 32.
        int32_t expected = c.guardFrom < 0 ? 0 : (c.guardFrom - 60) * 256;
        EXPECT_EQ(got.data[c.guardIndex], expected) << c.what;
    }
}

TEST(Loader, EnvelopesAreKeptWithinTheirPoints) {
    XmModule m = simpleModule(1, {});
    XmEnvelope& v = m.instruments[0].volumeEnvelope;
    XmEnvelope& p = m.instruments[0].panningEnvelope;
    // Volume: a one-point envelope is off.
    v.points = {{0, 64}};
    v.type = 7;
    // Panning: 14 points claimed, a tick that falls, a value above 64, indices past the points.
    p.points = {{0, 10}, {10, 80}, {5, 20}, {20, 30}};
    p.rawPointCount = 14;
    p.type = 7;
    p.sustain = 12;
    p.loopStart = 0;
    p.loopEnd = 12;
    SongPtr song(loadBytes(writeXm(m)));
    ASSERT_TRUE(song);
    const Instrument& ins = song->instruments[0];
    EXPECT_EQ(ins.volumeType, 0);
    // The 14 points claimed are cut to 12.
    EXPECT_EQ(ins.panningPoints, 12);
    EXPECT_EQ(ins.panningType, 1);  // sustain and loop named point 12: both off
    // The value 80 is held to 64.
    EXPECT_EQ(ins.panningEnvelope[1].value, 64);
    EXPECT_EQ(ins.panningEnvelope[2].tick, 10);  // held at the previous point's tick
    EXPECT_EQ(ins.panningEnvelope[3].tick, 20);
    // Index 4 lies past the four points given, and its tick is also held at the 20 before it.
    EXPECT_EQ(ins.panningEnvelope[4].tick, 20);
}

// A sample loader that writes a known ramp, 8- or 16-bit.
std::vector<std::array<int32_t, 3>> loaderCalls;
// Stands in for the file's sample data: records each call's instrument, sample and byte count,
// then writes byteCount * 8 / bits values, i * 3 at 8 bits and i * 300 at 16, so they differ from
// the file's ramp.
void rampLoader(void* buffer, int32_t byteCount, int32_t bits, int32_t instrumentIndex, int32_t sampleIndex) {
    loaderCalls.push_back({instrumentIndex, sampleIndex, byteCount});
    for (int32_t i = 0; i < byteCount * 8 / bits; ++i) {
        if (bits == 8) static_cast<int8_t*>(buffer)[i] = int8_t(i * 3);
        if (bits == 16) {
            int16_t v = int16_t(i * 300);
            std::memcpy(static_cast<uint8_t*>(buffer) + 2 * i, &v, 2);
        }
    }
}

// One instrument with an 8-bit and a 16-bit sample of ten values, then a second of seven: the
// calls give byte counts 10, 20 and 7, and instrument 1 is found after sample data the loader
// skipped.
TEST(Loader, SampleLoaderValuesAreTakenAsTheyAre) {
    XmModule m = simpleModule(1, {});
    XmSample s8 = simpleInstrument(10).samples[0];
    XmSample s16 = s8;
    s16.sixteenBit = true;
    m.instruments[0].samples = {s8, s16};
    m.instruments.push_back(simpleInstrument(7));  // read after the skipped data
    std::vector<uint8_t> bytes = writeXm(m);
    loaderCalls.clear();
    SongPtr song(loadBytes(bytes, rampLoader));
    ASSERT_TRUE(song);
    EXPECT_EQ(loaderCalls, (std::vector<std::array<int32_t, 3>>{{0, 0, 10}, {0, 1, 20}, {1, 0, 7}}));
    const Instrument& ins = song->instruments[0];
    for (int i = 0; i < 10; ++i) {
        // The callback's 8-bit values are widened by 256 like file data and its 16-bit ones kept:
        // at i = 5, 15 * 256 = 3840 and 1500.
        EXPECT_EQ(ins.samples[0]->data[i], int16_t(int8_t(i * 3)) * 256);
        EXPECT_EQ(ins.samples[1]->data[i], i * 300);
    }
    EXPECT_EQ(song->instruments[1].samples[0]->length, 7u);
    // Without a loader the same bytes give the file's ramp: index 3 of simpleInstrument holds 3 -
    // 50, widened to -12032.
    SongPtr plain(loadBytes(bytes));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->instruments[1].samples[0]->data[3], (3 - 50) * 256);
}

// memoryOpen refuses a null name, so songLoad gives null; with every callback cleared even good
// bytes give null; songFree of null reports false.
TEST(Loader, OpenFailureAndMissingCallbacksGiveNull) {
    useMemoryStreams();
    EXPECT_EQ(songLoad(nullptr, nullptr), nullptr);  // the open callback refuses
    setStreamCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<uint8_t> bytes = writeXm(simpleModule(1, {}));
    EXPECT_EQ(songLoad(&bytes, nullptr), nullptr);
    EXPECT_FALSE(streamCallbacksComplete());
    EXPECT_FALSE(songFree(nullptr));
}

// Freeing a song ends the output only when that song is the one playing. A module that fails
// to load is freed on the way out; the song playing meanwhile (offline here: reset to its
// start, its position log and rings in place) must keep them. Then freeing the playing song
// releases them.
TEST(Loader, AFailedLoadLeavesTheSongThatPlaysAlone) {
    useMemoryStreams();
    std::vector<uint8_t> good = writeXm(simpleModule(2, {}));
    Song* playing = loadBytes(good);
    ASSERT_NE(playing, nullptr);
    // Sets the song up as playing offline: reset, rings allocated and a block mixed, after which
    // nextBlock is 1.
    startSong(playing);
    ASSERT_TRUE(outputAllocateRings(&playing->output));
    fillBlock(playing);
    std::vector<uint8_t> bad = good;
    // A changed first byte fails the header check.
    bad[0] = 'e';
    EXPECT_EQ(loadBytes(bad), nullptr);
    EXPECT_NE(playing->positionLog, nullptr);
    EXPECT_NE(playing->output.waveRing, nullptr);
    fillBlock(playing);  // still mixes
    // Two blocks mixed, one before the failed load and one after it.
    EXPECT_EQ(playing->output.nextBlock, 2);

    // Another song set up and freed beside it leaves it alone.
    Song* other = loadBytes(good);
    ASSERT_NE(other, nullptr);
    startSong(other);
    ASSERT_TRUE(outputAllocateRings(&other->output));
    fillBlock(other);
    EXPECT_TRUE(songFree(other));
    EXPECT_NE(playing->positionLog, nullptr);
    EXPECT_NE(playing->output.waveRing, nullptr);
    fillBlock(playing);
    // A third block still mixes after the other song is freed.
    EXPECT_EQ(playing->output.nextBlock, 3);
    // Freeing the song that plays reports true.
    EXPECT_TRUE(songFree(playing));
}

// Broken modules: each is either refused (null) or loads with its values clamped.
struct BadCase {
    const char* what;
    // Edits the base module.
    void (*change)(XmModule& m);
    // Whether the edited module must load.
    bool loads;
    // Runs on a loaded song; null for cases that must be refused.
    void (*check)(const Song* s);
};

// Two identical two-channel patterns with C-4 on row 0 and D-4 on row 2, so a note in the second
// pattern shows that reading went on at the right place.
XmModule badBase() {
    XmPattern p = xmPattern(2, {"C-4 01 40 ...", "--- .. .. ...", "D-4 01 .. ..."});
    return simpleModule(2, {p, p});
}

// The refusals fix the limits: 32 channels, 128 instruments and 256 patterns at most, and no
// channels is refused too; bpm 40000 read as a signed 16-bit value is -25536, so like 0 it becomes
// 32.
const BadCase badCases[] = {
    {"33 channels", [](XmModule& m) { m.channels = 33; }, false, nullptr},
    {"no channels", [](XmModule& m) { m.channels = 0; }, false, nullptr},
    {"129 instruments", [](XmModule& m) { m.rawInstrumentCount = 129; }, false, nullptr},
    {"257 patterns", [](XmModule& m) { m.rawPatternCount = 257; }, false, nullptr},
    {"song length 0 plays one order", [](XmModule& m) { m.rawSongLength = 0; }, true,
     [](const Song* s) { EXPECT_EQ(s->songLength, 1); }},
    {"song length 300 is 256", [](XmModule& m) { m.rawSongLength = 300; }, true,
     [](const Song* s) {
         // The length is cut to 256 orders, yet only the two patterns count as used.
         EXPECT_EQ(s->songLength, 256);
         EXPECT_EQ(s->usedPatterns, 2);
     }},
    {"restart at the song length is 0", [](XmModule& m) { m.restartPosition = 2; }, true,
     [](const Song* s) { EXPECT_EQ(s->restartPosition, 0); }},
    {"row count 0 is one row", [](XmModule& m) { m.patterns[0].rawRowCount = 0; }, true,
     [](const Song* s) {
         EXPECT_EQ(s->patterns[0].rowCount, 1);
         // The second pattern's first cell is still read after the row count of 0.
         EXPECT_EQ(s->patterns[1].cells[0].note, xmNote("C-4"));  // next pattern still found
     }},
    {"row count 300 is 256",
     [](XmModule& m) {
         // 300 rows of 2 channels need 600 cells; cell 2 * 290 is row 290, past the 256 kept, so
         // its note must not turn up anywhere.
         m.patterns[0].rows = 300;
         m.patterns[0].cells.resize(600);
         m.patterns[0].cells[2 * 290].note = 5;
     },
     true,
     [](const Song* s) {
         EXPECT_EQ(s->patterns[0].rowCount, 256);
         // cells[4] is row 2, channel 0: the D-4 of the second pattern, found after the 300 stored
         // rows.
         EXPECT_EQ(s->patterns[1].cells[4].note, xmNote("D-4"));
     }},
    {"pattern data that ends early leaves the rest empty",
     [](XmModule& m) { m.patterns[0].rawData = std::vector<uint8_t>{49, 1, 0x40, 0, 0, 0x81}; }, true,
     [](const Song* s) {
         // The first cell keeps what the bytes give; every cell the data did not reach stays 0.
         EXPECT_EQ(s->patterns[0].cells[0].note, 49);
         EXPECT_EQ(s->patterns[0].cells[1].note, 0);  // mask promised a note the data lacks
         EXPECT_EQ(s->patterns[0].cells[4].note, 0);
         EXPECT_EQ(s->patterns[1].cells[4].note, xmNote("D-4"));
     }},
    {"bpm 0 is 32", [](XmModule& m) { m.bpm = 0; }, true,
     [](const Song* s) { EXPECT_EQ(s->defaultBpm, 32); }},
    {"bpm 40000 reads negative and is 32", [](XmModule& m) { m.bpm = 40000; }, true,
     [](const Song* s) { EXPECT_EQ(s->defaultBpm, 32); }},
    {"header size near 2^32", [](XmModule& m) { m.rawHeaderSize = 0xFFFFFFF0u; }, false, nullptr},
    {"truncated in the header", [](XmModule& m) { m.truncateTo = 100; }, false, nullptr},
    {"truncated in a pattern", [](XmModule& m) { m.truncateTo = 340; }, false, nullptr},
    {"sample length past the file is cut to the file",
     [](XmModule& m) { m.instruments[0].samples[0].rawLength = 0x7FFFFFF0u; }, true,
     [](const Song* s) { EXPECT_EQ(s->instruments[0].samples[0]->length, 64u); }},
    {"truncated in the sample data keeps what is there",
     [](XmModule& m) { m.truncateTo = writeXm(badBase()).size() - 14; }, true,
     [](const Song* s) { EXPECT_EQ(s->instruments[0].samples[0]->length, 50u); }},
    {"instrument size near 2^32",
     [](XmModule& m) {
         // A header size near 2^32 refuses the load even with a second instrument after it.
         m.instruments[0].rawHeaderSize = 0xFFFFFFFFu;
         m.instruments.push_back(simpleInstrument());
     },
     false, nullptr},
};

// Each case edits a fresh base module and must load or be refused as stated; every song that loads
// is reset and run 300 ticks, so its clamped values also play.
TEST(Loader, BrokenModulesAreRefusedOrClamped) {
    for (const BadCase& c : badCases) {
        XmModule m = badBase();
        c.change(m);
        SongPtr song(loadBytes(writeXm(m)));
        ASSERT_EQ(bool(song), c.loads) << c.what;
        if (song) {
            c.check(song.song);
            startSong(song.song);
            for (int i = 0; i < 300; ++i) tick(song.song);
        }
    }
}

}  // namespace
