// The intro's module (resources/quorvex.xm): the generator must reproduce it byte for byte, and
// the file must have the exact shape the show and the player rely on. The module is read here
// with a small reader of our own, independent of the player's loader. Also its harmony (no
// melody note on a beat grinds against the chord under it unless it resolves by step), the generator's score reader (what
// it refuses) and synthesizer (tuning, seamless loops).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tunegen/score.h"
#include "tools/tunegen/synth.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const std::string kModule = std::string(QV_SOURCE_DIR) + "/resources/quorvex.xm";
const std::string kInstruments = std::string(QV_SOURCE_DIR) + "/tools/tunegen/instruments.txt";
const std::string kScore = std::string(QV_SOURCE_DIR) + "/tools/tunegen/score.txt";

// A little-endian cursor over the file that records reads past the end.
struct Cursor {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool overrun = false;
    uint32_t u8() {
        if (at >= b.size()) {
            overrun = true;
            return 0;
        }
        return b[at++];
    }
    uint32_t u16() {
        uint32_t lo = u8();
        return lo | (u8() << 8);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (u16() << 16);
    }
};

struct Cell {
    uint8_t note, instrument, volume, effect, param;
};

struct ModuleShape {
    std::vector<std::vector<Cell>> patterns;  // rows x 4 cells each
    std::vector<uint32_t> patternHeaderLengths, patternRows;
    std::vector<uint32_t> instrumentSizes, sampleCounts, sampleHeaderSizes;
    struct SampleInfo {
        uint32_t length, loopStart, loopLength;
        uint8_t volume, type, panning;
        std::vector<int32_t> values;  // decoded, on a 16-bit scale
    };
    std::vector<SampleInfo> samples;
    bool overrun = false;
    size_t end = 0;
};

// Walks the whole file: patterns cell by cell, instruments, sample headers and data.
ModuleShape readShape(const std::vector<uint8_t>& bytes) {
    ModuleShape m;
    Cursor c{bytes};
    c.at = 60;
    uint32_t headerSize = c.u32();
    c.at = 70;
    uint32_t patternCount = c.u16(), instrumentCount = c.u16();
    c.at = 68;
    uint32_t channels = c.u16();
    c.at = 60 + headerSize;
    for (uint32_t p = 0; p < patternCount && !c.overrun; ++p) {
        m.patternHeaderLengths.push_back(c.u32());
        c.u8();
        uint32_t rows = c.u16();
        uint32_t packed = c.u16();
        m.patternRows.push_back(rows);
        size_t dataStart = c.at;
        std::vector<Cell> cells;
        for (uint32_t i = 0; packed && i < rows * channels; ++i) {
            uint8_t v[5] = {0, 0, 0, 0, 0};
            uint32_t first = c.u8();
            if (first & 0x80) {
                for (int k = 0; k < 5; ++k)
                    if (first & (1u << k)) v[k] = uint8_t(c.u8());
            } else {
                v[0] = uint8_t(first);
                for (int k = 1; k < 5; ++k) v[k] = uint8_t(c.u8());
            }
            cells.push_back({v[0], v[1], v[2], v[3], v[4]});
        }
        if (c.at - dataStart != packed) m.overrun = true;  // the packed size must match the cells
        m.patterns.push_back(cells);
    }
    for (uint32_t i = 0; i < instrumentCount && !c.overrun; ++i) {
        size_t start = c.at;
        uint32_t size = c.u32();
        m.instrumentSizes.push_back(size);
        c.at = start + 27;
        uint32_t count = c.u16();
        m.sampleCounts.push_back(count);
        m.sampleHeaderSizes.push_back(count ? c.u32() : 0);
        c.at = start + size;
        std::vector<ModuleShape::SampleInfo> own;
        for (uint32_t s = 0; s < count; ++s) {
            ModuleShape::SampleInfo info{};
            info.length = c.u32();
            info.loopStart = c.u32();
            info.loopLength = c.u32();
            info.volume = uint8_t(c.u8());
            c.u8();
            info.type = uint8_t(c.u8());
            info.panning = uint8_t(c.u8());
            c.at += 24;
            own.push_back(info);
        }
        for (auto& s : own) {
            // Delta-coded data: each stored unit is the difference from the previous value.
            bool wide = s.type & 0x10;
            int32_t value = 0;
            for (uint32_t k = 0; k < s.length / (wide ? 2 : 1) && !c.overrun; ++k) {
                value = wide ? int16_t(uint16_t(value + int32_t(c.u16())))
                             : int8_t(uint8_t(value + int32_t(c.u8())));
                s.values.push_back(wide ? value : value * 256);
            }
        }
        m.samples.insert(m.samples.end(), own.begin(), own.end());
    }
    m.overrun = m.overrun || c.overrun || c.at > bytes.size();
    m.end = c.at;
    return m;
}

TEST(TuneModule, GeneratorReproducesTheCommittedFileByteForByte) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tunegen_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string out = (dir / "quorvex.xm").string();
    std::string command =
        std::string("'") + QV_TUNEGEN + "' '" + kInstruments + "' '" + kScore + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> generated = readBytes(out), committed = readBytes(kModule);
    std::filesystem::remove_all(dir);
    ASSERT_GT(committed.size(), 1000u);
    ASSERT_EQ(generated.size(), committed.size()) << "regenerate with: cmake --build <dir> --target tune";
    size_t firstDifference = 0;
    while (firstDifference < generated.size() && generated[firstDifference] == committed[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, committed.size()) << "the files differ from byte " << firstDifference;
}

TEST(TuneModule, HeaderHasTheShowsParameters) {
    std::vector<uint8_t> b = readBytes(kModule);
    ASSERT_GE(b.size(), 336u);
    Cursor c{b};
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(b[37], 0x1A);
    struct Field {
        size_t offset;
        int size;
        uint32_t value;
        const char* name;
    };
    const Field fields[] = {
        {58, 2, 0x0104, "version"}, {60, 4, 276, "header size"},
        {64, 2, 16, "song length"}, {66, 2, 2, "restart position"},
        {68, 2, 4, "channels"},     {70, 2, 16, "patterns"},
        {72, 2, 21, "instruments"}, {74, 2, 1, "flags (linear)"},
        {76, 2, 6, "speed"},        {78, 2, 125, "BPM"},
    };
    for (const Field& f : fields) {
        c.at = f.offset;
        EXPECT_EQ(f.size == 2 ? c.u16() : c.u32(), f.value) << f.name;
    }
    const std::vector<uint8_t> orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 80, b.begin() + 96), orders);
    for (size_t i = 96; i < 336; ++i)
        EXPECT_EQ(b[i], 0) << "order table entry " << i - 80 << " beyond the song";
}

TEST(TuneModule, PatternsAndInstrumentsHaveTheirFixedSizesAndFillTheFileExactly) {
    std::vector<uint8_t> b = readBytes(kModule);
    ModuleShape m = readShape(b);
    ASSERT_FALSE(m.overrun);
    EXPECT_EQ(m.end, b.size()) << "bytes left over after the last sample";
    ASSERT_EQ(m.patterns.size(), 16u);
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        EXPECT_EQ(m.patternHeaderLengths[p], 9u) << "pattern " << p;
        EXPECT_EQ(m.patternRows[p], 64u) << "pattern " << p;
        EXPECT_EQ(m.patterns[p].size(), 64u * 4u) << "pattern " << p;
    }
    ASSERT_EQ(m.instrumentSizes.size(), 21u);
    for (size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(m.instrumentSizes[i], 243u) << "instrument " << i + 1;
        EXPECT_EQ(m.sampleCounts[i], 1u) << "instrument " << i + 1;
        EXPECT_EQ(m.sampleHeaderSizes[i], 40u) << "instrument " << i + 1;
    }
    ASSERT_EQ(m.samples.size(), 21u);
    for (size_t i = 0; i < m.samples.size(); ++i) {
        const auto& s = m.samples[i];
        EXPECT_GT(s.length, 0u) << "sample " << i + 1;
        EXPECT_LE(s.volume, 64) << "sample " << i + 1;
        if (s.type & 3) {
            EXPECT_LE(s.loopStart + s.loopLength, s.length) << "loop of sample " << i + 1;
        }
    }
    // An intro's tune is small: short loops, 8-bit where it does not hurt.
    EXPECT_LE(b.size(), 64u * 1024u) << "the module is embedded in the executable";
}

// What a listener would hear as clicks: a loop whose end does not lead smoothly back to its
// start, or a one-shot sound that stops short of silence.
TEST(TuneModule, LoopsJoinSmoothlyAndOneShotsEndInSilence) {
    ModuleShape m = readShape(readBytes(kModule));
    ASSERT_FALSE(m.overrun);
    ASSERT_EQ(m.samples.size(), 21u);
    int looped = 0;
    for (size_t i = 0; i < m.samples.size(); ++i) {
        const auto& s = m.samples[i];
        bool wide = s.type & 0x10;
        size_t unit = wide ? 2 : 1;
        ASSERT_EQ(s.values.size(), s.length / unit) << "sample " << i + 1;
        if (s.type & 3) {
            ++looped;
            size_t start = s.loopStart / unit, end = (s.loopStart + s.loopLength) / unit;
            ASSERT_LT(start + 1, end) << "sample " << i + 1;
            int32_t largest = 0;
            for (size_t k = start + 1; k < end; ++k)
                largest = std::max(largest, std::abs(s.values[k] - s.values[k - 1]));
            EXPECT_LE(std::abs(s.values[start] - s.values[end - 1]), largest)
                << "loop seam of sample " << i + 1;
        } else {
            EXPECT_LE(std::abs(s.values.back()), 256) << "sample " << i + 1 << " ends with a click";
        }
    }
    EXPECT_GE(looped, 8) << "the sustained sounds (bass, pads, leads, choir) loop";
}

TEST(TuneModule, CellsUseOnlyWhatThePlayerPlaysAndEveryNoteNamesAnInstrument) {
    ModuleShape m = readShape(readBytes(kModule));
    ASSERT_FALSE(m.overrun);
    const std::set<int> allowed = {0, 1, 2, 10, 12, 15};
    std::set<int> seenEffects;
    bool seenVolumeColumn = false;
    int notes = 0;
    for (size_t p = 0; p < m.patterns.size(); ++p) {
        for (size_t i = 0; i < m.patterns[p].size(); ++i) {
            const Cell& cell = m.patterns[p][i];
            std::string where = "pattern " + std::to_string(p) + " row " + std::to_string(i / 4) +
                                " channel " + std::to_string(i % 4);
            if (cell.effect || cell.param) {
                EXPECT_TRUE(allowed.count(cell.effect)) << where << ": effect " << int(cell.effect);
                seenEffects.insert(cell.effect);
            }
            if (cell.effect == 15) {
                EXPECT_EQ(cell.param, 6) << where << ": set speed other than the song's";
            }
            if (cell.volume) seenVolumeColumn = true;
            EXPECT_TRUE(cell.volume == 0 || (cell.volume >= 0x10 && cell.volume <= 0x50))
                << where << ": volume column " << int(cell.volume);
            if (cell.note) {
                ++notes;
                EXPECT_LE(cell.note, 96) << where << ": not a playable note";
                EXPECT_GE(cell.instrument, 1) << where << ": a note without an instrument";
                EXPECT_LE(cell.instrument, 21) << where;
            }
        }
    }
    EXPECT_EQ(seenEffects, allowed) << "the tune uses each of the effects it is meant to";
    EXPECT_TRUE(seenVolumeColumn);
    EXPECT_GT(notes, 500);
}

// The chord an instrument sounds for one note, in semitones above it: its "chord" ratios (a
// plain tone sounds just its note); none for noise and drums, which carry no pitch.
std::map<int, std::vector<int>> chordShapes() {
    std::ifstream in(kInstruments);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_TRUE(parseInstrumentSpecs(text, &specs, &error)) << error;
    std::map<int, std::vector<int>> shapes;
    for (size_t i = 0; i < specs.size(); ++i) {
        const auto& v = specs[i].values;
        if (!v.count("kind") || v.at("kind") != "tone") continue;
        std::vector<int> shape;
        std::istringstream ratios(v.count("chord") ? v.at("chord") : "1");
        for (double r; ratios >> r;) shape.push_back(int(std::lround(12.0 * std::log2(r))));
        shapes[int(i) + 1] = shape;
    }
    return shapes;
}

// What made a climax sound sour once: a minor chord under a melody in major. A melody note
// that sounds a semitone or a tritone from a pitch the harmony lane (its chord, and the offsets
// of an arpeggio) or the bass sounds on a beat is a clash, whether it is struck there or held
// into a new chord. A clash is allowed only as a listener accepts it, as an appoggiatura or a
// suspension: the melody moves on by step (a semitone or a tone, within two beats, with no rest
// between) until it reaches a note that fits; a clash that leaps away, stops or holds is not.
constexpr int kBassLane = 1, kHarmLane = 2, kLeadLane = 3;

bool isClash(int melody, const std::set<int>& under) {
    for (int pitch : under) {
        int interval = ((melody - pitch) % 12 + 12) % 12;
        if (interval == 1 || interval == 11 || interval == 6) return true;
    }
    return false;
}

// Every unresolved clash of one pattern (rows x 4 cells), described for a failure message.
std::vector<std::string> unresolvedClashes(const std::vector<Cell>& cells,
                                           const std::map<int, std::vector<int>>& shapes, int* checked) {
    const int rows = int(cells.size() / 4);
    // The pitch classes each lane sounds on each row; empty until the pattern gives it a pitch.
    std::vector<std::set<int>> under(static_cast<size_t>(rows));
    std::set<int> harm, bass;
    for (int row = 0; row < rows; ++row) {
        const Cell& h = cells[size_t(row * 4 + kHarmLane)];
        const Cell& b = cells[size_t(row * 4 + kBassLane)];
        if (h.note && h.note <= 96) {
            harm.clear();
            if (shapes.count(h.instrument)) {
                for (int s : shapes.at(h.instrument)) {
                    harm.insert((h.note - 1 + s) % 12);
                    if (h.effect == 0 && h.param) {
                        harm.insert((h.note - 1 + s + (h.param >> 4)) % 12);
                        harm.insert((h.note - 1 + s + (h.param & 15)) % 12);
                    }
                }
            }
        }
        if (b.note && b.note <= 96) bass = {(b.note - 1) % 12};
        under[size_t(row)] = harm;
        under[size_t(row)].insert(bass.begin(), bass.end());
    }
    // The melody: its pitched notes and where each stops (the next note, a rest, a key off).
    struct Note {
        int row, note, end;
    };
    std::vector<Note> line;
    for (int row = 0; row < rows; ++row) {
        const Cell& l = cells[size_t(row * 4 + kLeadLane)];
        bool rest = l.note == 255 || (l.effect == 12 && l.param == 0);
        if (!line.empty() && line.back().end > row && ((l.note && l.note <= 96) || rest)) line.back().end = row;
        if (l.note && l.note <= 96 && shapes.count(l.instrument)) line.push_back({row, l.note, rows});
    }
    std::vector<std::string> faults;
    for (size_t i = 0; i < line.size(); ++i) {
        for (int row = line[i].row; row < line[i].end; ++row) {
            // Struck on a beat, or held into a beat where the chord under it changes.
            bool struck = row == line[i].row;
            bool changed = row > 0 && under[size_t(row)] != under[size_t(row - 1)];
            if (row % 4 || !(struck || changed)) continue;
            if (struck) ++*checked;
            if (!isClash((line[i].note - 1) % 12, under[size_t(row)])) continue;
            // Follow the melody by step until a note fits.
            bool resolved = false;
            for (size_t k = i; k + 1 < line.size(); ++k) {
                const Note& from = line[k];
                const Note& to = line[k + 1];
                int step = std::abs(to.note - from.note);
                if (from.end != to.row || to.row - row > 8 || step < 1 || step > 2) break;
                if (!isClash((to.note - 1) % 12, under[size_t(to.row)])) {
                    resolved = true;
                    break;
                }
            }
            if (!resolved)
                faults.push_back("row " + std::to_string(row) + ": melody note " + std::to_string(line[i].note) +
                                 (struck ? " struck" : " held") + " against the chord and not resolved by step");
        }
    }
    return faults;
}

TEST(TuneModule, MelodyClashesOnTheBeatResolveByStep) {
    ModuleShape m = readShape(readBytes(kModule));
    ASSERT_FALSE(m.overrun);
    const std::map<int, std::vector<int>> shapes = chordShapes();
    ASSERT_FALSE(shapes.empty());
    int checked = 0;
    for (size_t p = 0; p < m.patterns.size(); ++p)
        for (const std::string& fault : unresolvedClashes(m.patterns[p], shapes, &checked))
            ADD_FAILURE() << "pattern " << p << " " << fault;
    EXPECT_GT(checked, 100) << "melody notes on the beat";
}

// The rule on small patterns: an A minor bar (bass A, a pad A C E on instrument 2) or an E major
// one, and a melody on instrument 1 (a plain tone). Each case is one melody: (row, note) pairs,
// note 0 for a rest.
TEST(TuneModule, ClashRuleAllowsAppoggiaturasAndSuspensionsAndNothingElse) {
    const std::map<int, std::vector<int>> shapes = {{1, {0}}, {2, {0, 3, 7}}, {3, {0, 4, 7}}};
    const int A3 = 46, E3 = 41, A4 = 58, B4 = 60, C5 = 61, D5 = 63, E5 = 65;
    struct Case {
        const char* what;
        bool majorE;  // E major from row 8 on (a chord change under a held note)
        std::vector<std::pair<int, int>> melody;
        size_t faults;
    };
    const Case cases[] = {
        {"a chord tone", false, {{0, C5}}, 0},
        {"B on the beat against C, resolved up by step", false, {{0, B4}, {2, C5}}, 0},
        {"B on the beat resolved down to A", false, {{0, B4}, {3, A4}}, 0},
        {"B on the beat that leaps away", false, {{0, B4}, {2, E5}}, 1},
        {"B on the beat followed by a rest", false, {{0, B4}, {2, 0}, {4, C5}}, 1},
        {"B on the beat held on", false, {{0, B4}}, 1},
        {"B resolved too late (three beats)", false, {{0, B4}, {12, C5}}, 1},
        {"C held into E major, resolved to B", true, {{4, C5}, {12, B4}}, 0},
        {"C held into E major, leaping to E", true, {{4, C5}, {12, E5}}, 1},
        {"D held into E major, falling by steps through C to B", true, {{4, D5}, {10, C5}, {12, B4}}, 0},
        {"off the beat, a passing B is no concern", false, {{0, C5}, {2, B4}, {4, A4}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Cell> cells(16 * 4, Cell{0, 0, 0, 0, 0});
        cells[size_t(0 * 4 + kBassLane)] = {uint8_t(A3 - 12), 1, 0, 0, 0};
        cells[size_t(0 * 4 + kHarmLane)] = {uint8_t(A3), 2, 0, 0, 0};
        if (c.majorE) {
            cells[size_t(8 * 4 + kBassLane)] = {uint8_t(E3 - 12), 1, 0, 0, 0};
            cells[size_t(8 * 4 + kHarmLane)] = {uint8_t(E3), 3, 0, 0, 0};
        }
        for (auto [row, note] : c.melody)
            cells[size_t(row * 4 + kLeadLane)] =
                note ? Cell{uint8_t(note), 1, 0, 0, 0} : Cell{0, 0, 0, 12, 0};  // a rest is C00
        int checked = 0;
        std::vector<std::string> faults = unresolvedClashes(cells, shapes, &checked);
        EXPECT_EQ(faults.size(), c.faults) << c.what << (faults.empty() ? "" : ": " + faults[0]);
    }
}

// ------------------------------------------------------------------------------- the score reader

std::map<std::string, int> someInstruments() {
    return {{"kick", 1}, {"bass", 2}};
}

std::string scoreWith(const std::string& clip, const std::string& lane) {
    return "orders 0\nrestart 0\nclip c bass\n  " + clip + "\npattern 0\n  drums: _64\n  bass: " + lane +
           "\n  harm: _64\n  lead: _64\n";
}

TEST(TuneScore, ReadsClipsWithTranspositionRepeatsVolumesAndEffects) {
    Score score;
    std::string error;
    std::string text = scoreWith("A-1/v40 -/A01 kick/F06 G#2/037 . . . .", "c c+3*2 c@kick _32");
    ASSERT_TRUE(parseScore(text, someInstruments(), &score, &error)) << error;
    ASSERT_EQ(score.patterns.size(), 1u);
    const std::vector<XmCell>& cells = score.patterns[0].cells;
    auto bass = [&](int row) { return cells[size_t(row * 4 + 1)]; };
    // A-1 is note 22; the clip's instrument goes with it; volume 40 is stored as 0x38.
    EXPECT_EQ(bass(0).note, 22);
    EXPECT_EQ(bass(0).instrument, 2);
    EXPECT_EQ(bass(0).volume, 0x38);
    EXPECT_EQ(bass(1).note, 0);
    EXPECT_EQ(bass(1).instrument, 0);
    EXPECT_EQ(bass(1).effect, 10);
    EXPECT_EQ(bass(1).param, 0x01);
    EXPECT_EQ(bass(2).note, 49);  // an instrument alone plays C-4
    EXPECT_EQ(bass(2).instrument, 1);
    EXPECT_EQ(bass(2).effect, 15);
    EXPECT_EQ(bass(3).note, 33);  // G#2
    EXPECT_EQ(bass(3).param, 0x37);
    EXPECT_EQ(bass(8).note, 25);  // transposed by 3, twice
    EXPECT_EQ(bass(11).note, 36);
    EXPECT_EQ(bass(16).note, 25);
    EXPECT_EQ(bass(24).note, 22);  // the instrument swap
    EXPECT_EQ(bass(24).instrument, 1);
    EXPECT_EQ(bass(26).instrument, 1);  // every note of the clip, the drum shorthand too
    EXPECT_EQ(bass(32).note, 0);
    EXPECT_EQ(bass(63).note, 0);
}

TEST(TuneScore, RefusesWhatThePlayerCannotPlayOrThePatternCannotHold) {
    struct Case {
        std::string clip, lane, why;
    };
    const Case cases[] = {
        {"A-1/340", "c _63", "tone portamento is not played"},
        {"A-1/F05", "c _63", "a speed other than the song's"},
        {"A-1/000", "c _63", "an arpeggio without offsets"},
        {"A-1/v65", "c _63", "volume above 64"},
        {"H-1", "c _63", "not a note"},
        {"A-1", "c _62", "a lane one row short"},
        {"A-1", "c _64", "a lane one row long"},
        {"A-1", "d _63", "an unknown clip"},
        {"A-1", "c@snare _63", "an unknown instrument"},
        {"A-1", "c+90 _63", "a transposition past B-7"},
    };
    for (const Case& c : cases) {
        Score score;
        std::string error;
        EXPECT_FALSE(parseScore(scoreWith(c.clip, c.lane), someInstruments(), &score, &error)) << c.why;
        EXPECT_NE(error.find("score"), std::string::npos) << c.why << ": " << error;
    }
    Score score;
    std::string error;
    std::string noInstrument =
        "orders 0\nrestart 0\nclip c\n  A-1\npattern 0\n  drums: c _63\n  bass: _64\n"
        "  harm: _64\n  lead: _64\n";
    EXPECT_FALSE(parseScore(noInstrument, someInstruments(), &score, &error))
        << "a note without an instrument";
    std::string missingLane = "orders 0\nrestart 0\npattern 0\n  drums: _64\n  bass: _64\n  harm: _64\n";
    EXPECT_FALSE(parseScore(missingLane, someInstruments(), &score, &error))
        << "a pattern without its lead lane";
    std::string badRestart =
        "orders 0\nrestart 1\npattern 0\n  drums: _64\n  bass: _64\n  harm: _64\n  lead: _64\n";
    EXPECT_FALSE(parseScore(badRestart, someInstruments(), &score, &error)) << "restart beyond the orders";
}

// ------------------------------------------------------------------------------- the synthesizer

// The frequency at which the intro's player plays a sample for a note (the linear table).
double playedRate(int note, const XmSample& s) {
    int realNote = note + s.relativeNote - 1;
    int period = 7680 - 64 * realNote - s.finetune / 2;
    return std::trunc(8363.0 * std::pow(2.0, (4608.0 - period) / 768.0));
}

InstrumentSpec toneSpec(const std::string& name, std::map<std::string, std::string> values) {
    values["kind"] = "tone";
    return InstrumentSpec{name, values, 1};
}

TEST(TuneSynth, PitchedToneSoundsMiddleCOnC4AndItsLoopJoinsWithoutAStep) {
    struct Case {
        std::map<std::string, std::string> values;
    };
    const Case cases[] = {
        {{{"period", "128"}, {"cycles", "4"}, {"attack", "1400"}, {"cutoff_start", "40"}, {"cutoff", "7"}}},
        {{{"period", "32"}, {"cycles", "100"}, {"voices", "2"}, {"pulse", "0.5"}}},
        {{{"period", "64"}, {"cycles", "160"}, {"chord", "1 1.2 1.5 2"}, {"voices", "3"}}},
    };
    for (const Case& c : cases) {
        XmInstrument ins;
        std::string error;
        ASSERT_TRUE(synthesizeInstrument(toneSpec("t", c.values), &ins, &error)) << error;
        ASSERT_EQ(ins.samples.size(), 1u);
        const XmSample& s = ins.samples[0];
        int period = std::atoi(c.values.at("period").c_str());
        double hz = playedRate(49, s) / period;
        EXPECT_NEAR(1200.0 * std::log2(hz / 261.6256), 0.0, 2.0) << "cents off middle C, period " << period;
        // The loop: the step from its last value back to its first is no larger than the steps
        // inside it, so the loop does not click.
        ASSERT_EQ(s.loop, XM_LOOP_FORWARD);
        ASSERT_EQ(s.loopStart + s.loopLength, s.values.size());
        int largest = 0;
        for (size_t i = s.loopStart + 1; i < s.values.size(); ++i)
            largest = std::max(largest, std::abs(s.values[i] - s.values[i - 1]));
        int seam = std::abs(s.values[s.loopStart] - s.values.back());
        EXPECT_LE(seam, largest) << "period " << period;
        EXPECT_GT(largest, 0);
    }
}

TEST(TuneSynth, DrumPlaysAtItsSynthesisRateOnC4AndIsDeterministic) {
    InstrumentSpec spec{
        "k",
        {{"kind", "drum"}, {"rate", "22050"}, {"length", "0.2"}, {"tone_level", "1"}, {"noise_level", "0.5"}},
        1};
    XmInstrument a, b;
    std::string error;
    ASSERT_TRUE(synthesizeInstrument(spec, &a, &error)) << error;
    ASSERT_TRUE(synthesizeInstrument(spec, &b, &error)) << error;
    const XmSample& s = a.samples[0];
    EXPECT_NEAR(playedRate(49, s), 22050.0, 22050.0 * 0.002);
    EXPECT_EQ(s.values.size(), 4410u);
    EXPECT_EQ(s.loop, XM_LOOP_NONE);
    EXPECT_EQ(s.values, b.samples[0].values) << "the same spec must give the same sound";
    EXPECT_EQ(s.values.back(), 0) << "a one-shot ends in silence";
}

// A looped drum keeps its noise going at the level it held, with a loop that joins without a
// step, so the instrument's volume envelope can ring it out for as long as it likes.
TEST(TuneSynth, LoopedNoiseHoldsItsLevelAndJoinsWithoutAStep) {
    struct Case {
        const char* kind;
        std::map<std::string, std::string> values;
    };
    const Case cases[] = {
        {"drum",
         {{"rate", "22050"},
          {"length", "0.14"},
          {"metal_level", "1"},
          {"noise_level", "1"},
          {"noise_highpass", "2500"},
          {"hold", "0.03"},
          {"loop", "0.09"},
          {"loop_fade", "0.02"}}},
        {"sweep",
         {{"rate", "16000"},
          {"length", "0.16"},
          {"from", "700"},
          {"to", "700"},
          {"shape", "0"},
          {"loop", "0.128"},
          {"bits", "8"}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> values = c.values;
        values["kind"] = c.kind;
        XmInstrument ins;
        std::string error;
        ASSERT_TRUE(synthesizeInstrument(InstrumentSpec{"n", values, 1}, &ins, &error)) << error;
        const XmSample& s = ins.samples[0];
        double rate = std::atof(values.at("rate").c_str());
        ASSERT_EQ(s.loop, XM_LOOP_FORWARD) << c.kind;
        EXPECT_EQ(s.loopStart + s.loopLength, s.values.size()) << c.kind;
        EXPECT_NEAR(double(s.loopLength), std::atof(values.at("loop").c_str()) * rate, 1.0) << c.kind;
        int largest = 0;
        for (size_t i = s.loopStart + 1; i < s.values.size(); ++i)
            largest = std::max(largest, std::abs(s.values[i] - s.values[i - 1]));
        EXPECT_LE(std::abs(s.values[s.loopStart] - s.values.back()), largest) << c.kind << ": loop seam";
        // The level neither dies away nor swells inside the loop: both halves within 2 dB.
        auto rms = [&](size_t from, size_t to) {
            double sum = 0;
            for (size_t i = from; i < to; ++i) sum += double(s.values[i]) * s.values[i];
            return std::sqrt(sum / double(to - from));
        };
        size_t half = s.loopStart + s.loopLength / 2;
        double a = rms(s.loopStart, half), b = rms(half, s.values.size());
        ASSERT_GT(a, 0) << c.kind;
        EXPECT_NEAR(20.0 * std::log10(b / a), 0.0, 2.0) << c.kind;
    }
}

TEST(TuneSynth, RefusesSpecsThatCannotWork) {
    const std::vector<std::pair<std::map<std::string, std::string>, const char*>> cases = {
        {{{"kind", "tone"}, {"cycles", "7"}, {"chord", "1 1.2"}},
         "a chord ratio that is not whole in the loop"},
        {{{"kind", "organ"}}, "an unknown kind"},
        {{{"kind", "tone"}, {"period", "abc"}}, "a value that is not a number"},
        {{{"kind", "tone"}, {"envelope", "0:64 10:80"}}, "an envelope value above 64"},
        {{{"kind", "tone"}, {"envelope", "5:64 5:30"}}, "envelope ticks that do not rise"},
        {{{"kind", "drum"}, {"length", "0.1"}, {"loop", "0.09"}, {"loop_fade", "0.02"}},
         "a loop and its crossfade longer than the sound"},
    };
    for (const auto& [values, why] : cases) {
        XmInstrument ins;
        std::string error;
        EXPECT_FALSE(synthesizeInstrument(InstrumentSpec{"x", values, 1}, &ins, &error)) << why;
        EXPECT_FALSE(error.empty()) << why;
    }
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_FALSE(parseInstrumentSpecs("key = value\n", &specs, &error)) << "a value outside any instrument";
    EXPECT_FALSE(parseInstrumentSpecs("[a]\nno equals sign\n", &specs, &error));
}

}  // namespace
