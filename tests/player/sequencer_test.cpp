// The row and tick sequencer with its effects, volume column, envelopes, key off, fadeout
// and song position, driven tick by tick and observed in the channel records.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/player/module_fixture.h"

namespace {

// A one- or two-channel song from pattern text; instrument 1 has a plain 8-bit sample of
// volume 64 and panning 128, without an envelope unless the test gives one.
class Sequencer : public ::testing::Test {
   protected:
    // TearDown frees whatever the last load left; tests that loop free it themselves and set it to
    // null.
    Song* song = nullptr;
    void TearDown() override { songFree(song); }

    // Frees an earlier song, writes the module into bytes, whose address is the stream name, loads
    // it and resets it, so every run starts on row 0, tick 0.
    void load(XmModule m) {
        songFree(song);
        bytes = writeXm(m);
        song = loadBytes(bytes);
        ASSERT_NE(song, nullptr);
        startSong(song);
    }
    // One channel, one pattern from the row texts, six ticks a row unless given.
    void play(const std::vector<std::string>& rows, int32_t speed = 6) {
        XmModule m = simpleModule(1, {xmPattern(1, rows)});
        m.speed = uint16_t(speed);
        load(m);
    }
    // The field after each of `n` ticks.
    std::vector<int32_t> run(int32_t n, const std::function<int32_t(const Channel&)>& field, int32_t c = 0) {
        std::vector<int32_t> seen;
        for (int32_t i = 0; i < n; ++i) {
            // Ticks first, then reads, so entry 0 is the state after the row tick.
            tick(song);
            seen.push_back(field(song->channels[c]));
        }
        return seen;
    }
    std::vector<uint8_t> bytes;
};

using V = std::vector<int32_t>;
int32_t period(const Channel& c) {
    return c.period;
}
int32_t offset(const Channel& c) {
    return c.periodOffset;
}
int32_t volume(const Channel& c) {
    return c.volume;
}
int32_t panning(const Channel& c) {
    return c.panning;
}
int32_t envelope(const Channel& c) {
    return c.envelopeVolume;
}
int32_t fadeout(const Channel& c) {
    return c.fadeoutVolume;
}
int32_t triggered(const Channel& c) {
    return (c.changes & CHANGE_TRIGGER) ? 1 : 0;
}

// Tick-by-tick tables: the rows played, the field watched and what every tick leaves in it.
struct TickCase {
    const char* what;
    std::vector<std::string> rows;
    int32_t (*field)(const Channel&);
    V expected;
};

// Effect parameters are hex: portamento up 20 moves 0x20 * 4 = 128 a tick (4608, 4480), FF moves
// 1020 until the period is held at 56, down 10 adds 64, tone portamento 10 moves 64 a tick and
// stops on D-4 at 4480, and arpeggio 37 adds 3 * 64 = 192 and 7 * 64 = 448.
TEST_F(Sequencer, EffectsTickByTick) {
    // Volume column: 40 gives 0x40 - 0x10 = 48, 50 gives 64, 20 gives 16 over the instrument's 64;
    // 6x slides down by x each tick, 8x once a row, 9F takes 42 to 57; Cx sets panning x * 16, so
    // C8 is 128, and Dx and Ex slide it with no floor at 0. C50 sets 80, kept until a slide up
    // brings it to 64.
    const TickCase cases[] = {
        {"arpeggio 37", {"C-4 01 .. 037"}, offset, {0, 192, 448, 0, 192, 448}},
        {"arpeggio 00 does nothing", {"C-4 01 .. 000"}, offset, {0, 0, 0, 0, 0, 0}},
        {"C-4 is 4608, finetune and relative note follow", {"C-4 01 .. ..."}, period, {4608}},
        {"portamento up 20, then 00 repeats it",
         {"C-4 01 .. 120", "--- .. .. 100"},
         period,
         {4608, 4480, 4352, 4224, 4096, 3968, 3968, 3840, 3712, 3584, 3456, 3328}},
        {"portamento up stops at 56", {"C-7 01 .. 1FF"}, period, {2304, 1284, 264, 56, 56, 56}},
        {"portamento down 10", {"C-4 01 .. 210"}, period, {4608, 4672, 4736, 4800, 4864, 4928}},
        {"tone portamento moves to the note and stops on it",
         {"C-4 01 .. ...", "D-4 .. .. 310"},
         period,
         {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4480, 4480, 4480, 4480}},
        {"tone portamento 300 aims at its note with the speed it had",
         {"C-4 01 .. ...", "D-4 .. .. 310", "E-4 .. .. 300"},
         period,
         {4608, 4608, 4608, 4608, 4608, 4608, 4608, 4544, 4480, 4480, 4480, 4480, 4480, 4416, 4352, 4352,
          4352, 4352}},
        {"a tone-portamento cell does not restart the sample",
         {"C-4 01 .. ...", "D-4 .. .. 310", "E-4 .. .. 300", "F-4 .. F0 ...", "G-4 .. .. 500"},
         triggered,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"volume column tone portamento: the period is the note's already",
         {"C-4 01 .. ...", "D-4 .. F2 ..."},
         period,
         {4608, 4608, 4608, 4608, 4608, 4608, 4480, 4480}},
        {"vibrato 48", {"C-4 01 .. 448"}, offset, {0, 0, -24, -44, -56, -60}},
        {"volume slide 0F then 00",
         {"C-4 01 .. A0F", "--- .. .. A00"},
         volume,
         {64, 49, 34, 19, 4, 0, 0, 0, 0, 0, 0, 0}},
        {"volume slide 30 then 00",
         {"C-4 01 10 A30", "--- .. .. A00"},
         volume,
         {0, 3, 6, 9, 12, 15, 15, 18, 21, 24, 27, 30}},
        {"set volume 50 is 80, a slide up brings it to 64",
         {"C-4 01 .. C50", "--- .. .. A10"},
         volume,
         {80, 80, 80, 80, 80, 80, 80, 64, 64, 64, 64, 64}},
        {"volume column 40", {"C-4 01 40 ..."}, volume, {48}},
        {"volume column 50", {"C-4 01 50 ..."}, volume, {64}},
        {"volume column 55 does nothing",
         {"C-4 01 30 ...", "--- .. 55 ..."},
         volume,
         {32, 32, 32, 32, 32, 32, 32}},
        {"volume column 65 on every tick",
         {"C-4 01 .. ...", "--- .. 65 ..."},
         volume,
         {64, 64, 64, 64, 64, 64, 59, 54, 49, 44, 39, 34}},
        {"volume column 85 once a row",
         {"C-4 01 .. ...", "--- .. 85 ..."},
         volume,
         {64, 64, 64, 64, 64, 64, 59, 59, 59, 59, 59, 59}},
        {"volume column 9F up to 64",
         {"C-4 01 3A ...", "--- .. 9F ..."},
         volume,
         {42, 42, 42, 42, 42, 42, 57, 57}},
        {"volume column C8", {"C-4 01 C8 ..."}, panning, {128}},
        {"volume column D5 below 0",
         {"C-4 01 C0 ...", "--- .. D5 ..."},
         panning,
         {0, 0, 0, 0, 0, 0, -5, -10, -15, -20, -25, -30}},
        {"volume column E3",
         {"C-4 01 .. ...", "--- .. E3 ..."},
         panning,
         {128, 128, 128, 128, 128, 128, 131, 134}},
        {"instrument and volume column 20: the column wins", {"C-4 01 20 ..."}, volume, {16}},
        {"set panning", {"C-4 01 .. 840"}, panning, {0x40}},
        {"volume column vibrato B8 with speed A4",
         {"C-4 01 A4 ...", "--- .. B8 ..."},
         offset,
         {0, 0, 0, 0, 0, 0, 0, 0, -24, -44, -56, -60}},
        {"instrument 40 of 1 plays the empty sample", {"C-4 28 .. ..."}, volume, {0}},
    };
    // Each case loads fresh, runs as many ticks as it has values, and frees the song before the
    // next.
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.rows);
        EXPECT_EQ(run(int32_t(c.expected.size()), c.field), c.expected);
        songFree(song);
        song = nullptr;
    }
}

TEST_F(Sequencer, PortamentoDownHeldForHoursStopsBeforeThePeriodOverflows) {
    play({"C-4 01 .. 2FF", "--- .. .. 200"});
    tick(song);
    // Where hours of the fastest slide take the period: three more steps would pass 2^31 - 1.
    song->channels[0].period = INT32_MAX - 3000;
    // top is INT32_MAX - 1020, one step of the fastest slide (0xFF * 4) below the limit: the next
    // tick reaches top - 960, and the step that would give INT32_MAX - 960 is held at top.
    const int32_t top = INT32_MAX - 1020;
    EXPECT_EQ(run(8, period), (V{top - 960, top, top, top, top, top, top, top}));
}

// C-4 is note 48 with period 7680 - 64 * 48 = 4608; relative note 12 makes note 60 and finetune
// -24 adds 24 / 2, giving 7680 - 3840 + 12 = 3852.
TEST_F(Sequencer, FinetuneAndRelativeNoteSetThePeriod) {
    XmModule m = simpleModule(1, {xmPattern(1, {"C-4 01 .. ..."})});
    m.instruments[0].samples[0].finetune = -24;
    m.instruments[0].samples[0].relativeNote = 12;
    load(m);
    tick(song);
    EXPECT_EQ(song->channels[0].realNote, 60);
    EXPECT_EQ(song->channels[0].period, 7680 - 64 * 60 + 12);
}

// Flags 0 selects the period table; at speed 1 each tick plays a new row.
TEST_F(Sequencer, PeriodTableModulesPlayInTune) {
    XmModule m = simpleModule(1, {xmPattern(1, {"C-4 01 .. ...", "C-5 01 .. ..."})});
    m.flags = 0;
    m.speed = 1;
    load(m);
    EXPECT_EQ(run(2, period), (V{1712, 856}));  // 14317056 / 8363 Hz, then an octave up
}

// At speed 1 every tick is a row tick, and portamento moves only on later ticks, so the period
// never changes.
TEST_F(Sequencer, SpeedOneNeverRunsLaterTicks) {
    play({"C-4 01 .. 120", "--- .. .. 120", "--- .. .. 120"}, 1);
    EXPECT_EQ(run(3, period), (V{4608, 4608, 4608}));
}

// Envelopes: the volume envelope of instrument 1, played from a note on the row tick.
struct EnvelopeCase {
    const char* what;
    // Points as tick and value.
    std::vector<std::array<uint16_t, 2>> points;
    // Type bits as the cases use them: 1 turns the envelope on, 3 adds sustain and 5 adds the
    // loop.
    uint8_t type, sustain, loopStart, loopEnd;
    std::vector<std::string> rows;
    V expected;
};

TEST_F(Sequencer, VolumeEnvelopes) {
    // One note, then ten empty rows, enough for every case's ticks.
    const std::vector<std::string> held = {"C-4 01 .. ...", "", "", "", "", "", "", "", "", "", ""};
    const EnvelopeCase cases[] = {
        {"plain", {{0, 64}, {4, 0}}, 1, 0, 0, 0, held, {64, 48, 32, 16, 0, 0, 0, 0}},
        {"sustain holds until key off, then falls",
         {{0, 64}, {4, 0}},
         3,
         0,
         0,
         0,
         {"C-4 01 .. ...", "===", "", ""},
         {64, 64, 64, 64, 64, 64, 64, 48, 32, 16, 0, 0, 0}},
        {"effect K releases the sustain too",
         {{0, 64}, {4, 0}},
         3,
         0,
         0,
         0,
         {"C-4 01 .. ...", "--- .. .. K00", "", ""},
         {64, 64, 64, 64, 64, 64, 64, 48, 32, 16, 0}},
        {"loop from point 1 to point 2",
         {{0, 0}, {2, 64}, {4, 0}},
         5,
         0,
         1,
         2,
         held,
         {0, 32, 64, 32, 64, 32, 64, 32, 64}},
        {"equal ticks hold the first value", {{0, 40}, {0, 10}, {5, 64}}, 1, 0, 0, 0, held, {40, 40, 40, 40}},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        XmModule m = simpleModule(1, {xmPattern(1, c.rows)});
        XmEnvelope& e = m.instruments[0].volumeEnvelope;
        e.points = c.points;
        e.type = c.type;
        e.sustain = c.sustain;
        e.loopStart = c.loopStart;
        e.loopEnd = c.loopEnd;
        load(m);
        // The plain case falls from 64 at tick 0 to 0 at tick 4, 16 a tick: 64, 48, 32, 16, 0.
        EXPECT_EQ(run(int32_t(c.expected.size()), envelope), c.expected);
        songFree(song);
        song = nullptr;
    }
}

// Fadeout 0x1000 doubles to 8192 a tick; at speed 2 the key off is the third tick, and row 3,
// which names the instrument again, brings back full volume.
TEST_F(Sequencer, KeyOffAndFadeout) {
    // Without an envelope a released note is silent on the key-off tick; the fadeout runs.
    XmModule m = simpleModule(1, {xmPattern(1, {"C-4 01 .. ...", "===", "C-4 .. .. ...", "--- 01 .. ..."})});
    m.instruments[0].fadeout = 0x1000;  // 0x2000 a tick
    m.speed = 2;
    load(m);
    // The envelope is 0 from the key-off tick; row 2's note without an instrument keeps it at 0.
    EXPECT_EQ(run(8, envelope), (V{64, 64, 0, 0, 0, 0, 64, 64}));
    // Reloading starts again from row 0 for the second field.
    load(m);
    // kept: a new note without an instrument keeps the key-off state and the fadeout.
    EXPECT_EQ(run(8, fadeout), (V{65536, 65536, 57344, 49152, 40960, 32768, 65536, 65536}));
    // With an envelope the fadeout starts on the same tick as the release.
    m.instruments[0].volumeEnvelope.points = {{0, 64}, {1, 64}};
    m.instruments[0].volumeEnvelope.type = 3;
    load(m);
    EXPECT_EQ(run(4, envelope), (V{64, 64, 64, 64}));
    // The release on the third tick plus one more tick of fadeout: 65536 - 2 * 8192 = 49152.
    EXPECT_EQ(song->channels[0].fadeoutVolume, 49152);
}

// 0x7FFF doubled is 0xFFFE, leaving 2 after the first tick; the next step is held at 0 rather than
// going negative.
TEST_F(Sequencer, FadeoutStopsAtZero) {
    XmModule m = simpleModule(1, {xmPattern(1, {"C-4 01 .. K00"})});
    m.instruments[0].fadeout = 0x7FFF;
    load(m);
    EXPECT_EQ(run(4, fadeout), (V{65536 - 0xFFFE, 0, 0, 0}));
}

// The song position: rows, orders, breaks and the restart.
struct Position {
    int32_t order, row;
};

// Records order and row once a row, after the tick where song->tick equals 1 % speed, which is 0
// at speed 1 so every tick counts; rows * speed ticks give one entry per row.
std::vector<Position> positions(Song* song, int32_t rows) {
    std::vector<Position> seen;
    for (int32_t i = 0; i < rows * song->speed; ++i) {
        tick(song);
        if (song->tick == 1 % song->speed) seen.push_back({song->orderPosition, song->row});
    }
    return seen;
}

bool operator==(const Position& a, const Position& b) {
    return a.order == b.order && a.row == b.row;
}
void PrintTo(const Position& p, std::ostream* os) {
    *os << "(" << p.order << "," << p.row << ")";
}

// Three two-row patterns with restart 1: when order 2 ends, play goes back to order 1, not 0.
TEST_F(Sequencer, RowsOrdersAndRestart) {
    XmPattern two = xmPattern(1, {"", ""});
    XmModule m = simpleModule(1, {two, two, two});
    m.restartPosition = 1;
    load(m);
    EXPECT_EQ(positions(song, 8),
              (std::vector<Position>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}}));
}

// A break parameter reads as two decimal digits: D1F is 1 * 10 + 15 = 25, and D64 is 64, above 63,
// so row 0.
TEST_F(Sequencer, PatternBreaks) {
    std::vector<std::string> rows(64);
    rows[0] = "--- .. .. D1F";
    XmPattern breaking = xmPattern(1, rows);
    rows[0] = "";
    rows[25] = "--- .. .. D64";
    XmPattern over63 = xmPattern(1, rows);
    XmPattern shortOne = xmPattern(1, {"", "", "", "--- .. .. D1F"});
    XmModule m = simpleModule(1, {breaking, over63, shortOne, shortOne});
    m.speed = 1;
    m.restartPosition = 1;
    load(m);
    const std::vector<Position> expected = {
        {0, 0}, {1, 25},  // D1F is row 25
        {2, 0},           // D64 names row 64, above 63: row 0
        {2, 1}, {2, 2},
        {2, 3}, {3, 0},  // guard: row 25 of a 4-row pattern starts it from its first row
        {3, 1}, {3, 2},
        {3, 3}, {0, 25},  // a break in the last order goes to order 0, not to the restart position
    };
    EXPECT_EQ(positions(song, int32_t(expected.size())), expected);
}

// Both channels break on the same row; channel 1's D05 comes last and wins, so after two ticks at
// speed 1 the song is on order 1, row 5.
TEST_F(Sequencer, LastChannelsBreakWins) {
    XmModule m = simpleModule(2, {xmPattern(2, {"--- .. .. D10 | --- .. .. D05", "", "", "", "", "", ""}),
                                  xmPattern(2, {"", "", "", "", "", "", ""})});
    m.speed = 1;
    load(m);
    tick(song);
    tick(song);
    EXPECT_EQ(song->orderPosition, 1);
    EXPECT_EQ(song->row, 5);
}

// The helpers on their own, at the precision their edge cases give.
TEST(EffectHelpers, TonePortaStep) {
    struct {
        int32_t from, to;
        V expected;
    } cases[] = {{900, 400, {644, 400, 400}}, {400, 900, {656, 900, 900}}, {500, 500, {500}}};
    for (auto& c : cases) {
        Channel ch{};
        ch.period = c.from;
        ch.portaTarget = c.to;
        ch.portaSpeed = 64;
        V seen;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            ch.changes = 0;
            tonePortaStep(&ch);
            seen.push_back(ch.period);
            EXPECT_EQ(ch.changes, CHANGE_PITCH);
        }
        EXPECT_EQ(seen, c.expected);
    }
}

// The offset follows phase and depth alone: phase -8 gives 44 against -44 at phase 8, and at phase
// 16 depth 1 gives -4 while depth 15 gives -116.
TEST(EffectHelpers, VibratoTable) {
    struct {
        int8_t phase;
        uint8_t depth;
        int32_t offset;
    } cases[] = {{0, 8, 0},   {4, 8, -24},    {8, 8, -44}, {12, 8, -56}, {16, 8, -60},
                 {-8, 8, 44}, {16, 15, -116}, {16, 1, -4}, {-32, 15, 0}, {31, 15, -8}};
    for (auto& c : cases) {
        Channel ch{};
        ch.vibratoPosition = c.phase;
        ch.vibratoDepth = c.depth;
        applyVibrato(&ch);
        EXPECT_EQ(ch.periodOffset, c.offset) << "phase " << int(c.phase) << " depth " << int(c.depth);
        EXPECT_EQ(ch.changes, CHANGE_PITCH);
    }
}

// The sample's volume and panning come back, the envelope position and key off are cleared with
// full envelope volume and fadeout, and envelopeValue and period stay as they were.
TEST(EffectHelpers, ResetChannelInstrumentRestoresTheSample) {
    Sample s{};
    s.volume = 33;
    s.panning = 77;
    Channel ch{};
    ch.keyOff = 1;
    ch.fadeoutVolume = 5;
    ch.envelopeDone = 1;
    ch.envelopePoint = 3;
    ch.envelopeTick = 9;
    ch.envelopeValue = 1234;
    ch.vibratoPosition = 7;
    ch.period = 4000;
    resetChannelInstrument(&ch, &s);
    EXPECT_EQ(ch.volume, 33);
    EXPECT_EQ(ch.panning, 77);
    EXPECT_EQ(ch.envelopeVolume, 64);
    EXPECT_EQ(ch.envelopePoint | ch.envelopeTick | ch.envelopeSlope | ch.envelopeDone | ch.keyOff, 0);
    EXPECT_EQ(ch.envelopeValue, 1234);
    EXPECT_EQ(ch.fadeoutVolume, 65536);
    EXPECT_EQ(ch.vibratoPosition, 0);
    EXPECT_EQ(ch.period, 4000);
    EXPECT_EQ(ch.changes, CHANGE_VOLUME | CHANGE_PANNING);
}

}  // namespace
