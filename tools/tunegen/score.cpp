// The score reader; see score.h.
#include "tools/tunegen/score.h"

#include <cctype>
#include <sstream>

namespace {

// Every pattern has exactly this many rows, and each lane line must fill all of them.
constexpr int kRows = 64;
constexpr int kChannels = 4;
// Lane names in channel order: a line starting "bass:" writes channel 1, and a pattern is complete
// only when each of the four names has appeared once.
const char* const kLanes[kChannels] = {"drums", "bass", "harm", "lead"};

// A clip's rows are already resolved to cells with instrument numbers; each lane use copies them
// and may change note and instrument.
struct Clip {
    std::vector<XmCell> rows;
};

// Parsing state shared with parseScore, which advances `line` before each line so that every
// message points at the line being read.
struct Reader {
    const std::map<std::string, int>& instruments;
    std::string* error;
    int line = 0;

    // Writes the message with the line prefix and returns false, so callers can write `return
    // fail(...)`.
    bool fail(const std::string& message) {
        *error = "score line " + std::to_string(line) + ": " + message;
        return false;
    }

    // Lowercase letters give -1, so effects must be written in uppercase, such as A04.
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // "C-4" or "C#4" -> 1..96; 0 when the text is not a note.
    static int noteNumber(const std::string& s) {
        // Semitone of each letter counted up from C, indexed by the letter minus 'A'.
        static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
        if (s.size() != 3 || s[0] < 'A' || s[0] > 'G' || (s[1] != '-' && s[1] != '#') || !std::isdigit(s[2]))
            return 0;
        int semitone = base[s[0] - 'A'] + (s[1] == '#' ? 1 : 0);
        // E# and B# are refused rather than read as F and C.
        if (s[1] == '#' && (s[0] == 'E' || s[0] == 'B')) return 0;
        // Example: "C#4" gives semitone 1 and 4*12+1+1 = 50; "A-4" gives 48+9+1 = 58.
        return (s[2] - '0') * 12 + semitone + 1;
    }

    // The caller passes exactly three characters whose first is a hex digit, so reading indexes
    // 0..2 is in range.
    bool effect(const std::string& piece, XmCell* cell) {
        int e = hexDigit(piece[0]), hi = hexDigit(piece[1]), lo = hexDigit(piece[2]);
        if (e < 0 || hi < 0 || lo < 0) return fail("not an effect: " + piece);
        // Two hex digits make one byte: "A04" gives effect 10 with param 4, and "F06" gives effect
        // 15 with param 6.
        uint8_t param = uint8_t(hi * 16 + lo);
        switch (e) {
            case 0:
                if (param == 0) return fail("an arpeggio needs its two offsets: " + piece);
                break;
            case 1:
            case 2:
            case 10:
            case 12:
                break;
            case 15:
                if (param != 6) return fail("set speed is only allowed as F06, the song's own speed");
                break;
            default:
                return fail("effect " + piece + " is not one the intro's player plays");
        }
        cell->effect = uint8_t(e);
        cell->param = param;
        return true;
    }

    // Pieces after the first may add a volume, an instrument or an effect in any order; a later
    // piece of the same kind overwrites an earlier one.
    bool cellToken(const std::string& token, int clipInstrument, XmCell* cell) {
        *cell = XmCell{};
        if (token == ".") return true;
        std::vector<std::string> pieces;
        std::stringstream in(token);
        std::string piece;
        while (std::getline(in, piece, '/')) pieces.push_back(piece);
        // A token that begins with '/' splits into an empty first piece and is refused here.
        if (pieces.empty() || pieces[0].empty()) return fail("empty token");
        int instrument = 0;
        bool hasNote = false;
        size_t first = 1;
        // '-' leaves note and instrument at zero, so the cell can carry just a volume or an
        // effect.
        if (pieces[0] == "-") {
        } else if (int n = noteNumber(pieces[0])) {
            cell->note = uint8_t(n);
            hasNote = true;
        } else if (instruments.count(pieces[0])) {
            instrument = instruments.at(pieces[0]);
            cell->note = uint8_t(noteNumber("C-4"));
            hasNote = true;
        } else {
            return fail("a row starts with a note, an instrument, '-' or '.': " + token);
        }
        for (size_t i = first; i < pieces.size(); ++i) {
            const std::string& p = pieces[i];
            if (p.size() >= 2 && p[0] == 'v' && std::isdigit(p[1])) {
                int v = std::atoi(p.c_str() + 1);
                if (v > 64) return fail("volume above 64: " + token);
                // Volume column value 0x10 + v: v40 is stored as 0x38 and v0 as 0x10.
                cell->volume = uint8_t(0x10 + v);
            } else if (instruments.count(p)) {
                instrument = instruments.at(p);
            } else if (p.size() == 3 && hexDigit(p[0]) >= 0) {
                if (!effect(p, cell)) return false;
            } else {
                return fail("unknown piece '" + p + "' in " + token);
            }
        }
        // Only cells with a note need an instrument; one named in the token wins over the clip's
        // default, and with neither the token is refused.
        if (hasNote) {
            if (instrument == 0) instrument = clipInstrument;
            if (instrument == 0) return fail("a note without an instrument: " + token);
        }
        // A cell without a note still keeps an instrument named in it, as in "-/kick".
        cell->instrument = uint8_t(instrument);
        return true;
    }
};

// '#' opens a comment only at the start of a word, since sharps are written "G#4".
std::string stripComment(const std::string& raw) {
    // Skips each '#' that follows a non-space. "G#4 . # bar" keeps "G#4 ." because only the second
    // '#' follows a space; a '#' in the first column stops the loop at 0, so the whole line is
    // dropped.
    size_t at = 0;
    while ((at = raw.find('#', at)) != std::string::npos && at > 0 &&
           !std::isspace(static_cast<unsigned char>(raw[at - 1])))
        ++at;
    // With no comment found, `at` is npos and substr keeps the whole line.
    std::string s = raw.substr(0, at);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

}  // namespace

// Unindented lines are keywords that also close an open pattern, and indented lines add rows to
// the open clip or lanes to the open pattern. A clip must appear before any lane that names it,
// because lanes expand clip rows at once. On error it returns false with *error set, and *score
// may be partly filled.
bool parseScore(const std::string& text, const std::map<std::string, int>& instruments, Score* score,
                std::string* error) {
    *score = Score{};
    Reader r{instruments, error};
    std::map<std::string, Clip> clips;
    std::istringstream in(text);
    std::string raw;
    // Says which block the indented lines belong to; every keyword line resets it.
    enum { NONE, CLIP, PATTERN } block = NONE;
    std::string clipName;
    int clipInstrument = 0;
    int pattern = -1;
    std::vector<bool> lanesDone;
    // Marks which pattern numbers have been written, so that a gap below a higher number is
    // reported at the end.
    std::vector<bool> defined;

    // Called when a keyword line or the end of the text closes a pattern; fails on the first
    // missing lane.
    auto finishPattern = [&]() {
        if (pattern < 0) return true;
        for (int c = 0; c < kChannels; ++c)
            if (!lanesDone[size_t(c)])
                return r.fail("pattern " + std::to_string(pattern) + " has no lane " + kLanes[c]);
        return true;
    };

    while (std::getline(in, raw)) {
        ++r.line;
        std::string line = stripComment(raw);
        if (line.empty()) continue;
        std::istringstream words(line);
        // Any leading whitespace makes the line a row line or a lane line.
        if (!std::isspace(static_cast<unsigned char>(line[0]))) {
            if (block == PATTERN && !finishPattern()) return false;
            block = NONE;
            pattern = -1;
            std::string key;
            words >> key;
            if (key == "name") {
                std::getline(words, score->name);
                // Drops the spaces that getline leaves between "name" and the title.
                score->name = score->name.substr(score->name.find_first_not_of(' '));
            } else if (key == "orders") {
                int v;
                while (words >> v) {
                    if (v < 0 || v > 255) return r.fail("order out of range");
                    score->orders.push_back(uint8_t(v));
                }
            } else if (key == "restart") {
                int v = -1;
                words >> v;
                if (v < 0) return r.fail("restart needs a position");
                score->restart = uint16_t(v);
            } else if (key == "clip") {
                std::string instrument;
                words >> clipName >> instrument;
                // Clip names must be unique, because lanes refer to clips by name.
                if (clipName.empty() || clips.count(clipName)) return r.fail("clip needs a new name");
                clipInstrument = 0;
                if (!instrument.empty()) {
                    if (!instruments.count(instrument)) return r.fail("unknown instrument " + instrument);
                    clipInstrument = instruments.at(instrument);
                }
                clips[clipName] = Clip{};
                block = CLIP;
            } else if (key == "pattern") {
                words >> pattern;
                if (pattern < 0 || pattern > 255) return r.fail("pattern needs a number");
                // Patterns may be written in any order: writing pattern 5 first grows the list to
                // six entries, with 0..4 still undefined.
                if (size_t(pattern) >= score->patterns.size()) {
                    score->patterns.resize(size_t(pattern) + 1);
                    defined.resize(size_t(pattern) + 1, false);
                }
                if (defined[size_t(pattern)]) return r.fail("pattern " + std::to_string(pattern) + " twice");
                defined[size_t(pattern)] = true;
                XmPattern& p = score->patterns[size_t(pattern)];
                p.rows = kRows;
                // 4 channels × 64 rows = 256 cells, stored row by row, so a cell's index is row*4
                // + channel.
                p.cells.assign(size_t(kRows * kChannels), XmCell{});
                lanesDone.assign(kChannels, false);
                block = PATTERN;
            } else {
                return r.fail("unknown keyword " + key);
            }
            continue;
        }
        if (block == CLIP) {
            std::string token;
            // A clip's rows may span several indented lines, and each token appends one row.
            while (words >> token) {
                if (token == "|") continue;
                XmCell cell;
                if (!r.cellToken(token, clipInstrument, &cell)) return false;
                clips[clipName].rows.push_back(cell);
            }
        } else if (block == PATTERN) {
            std::string lane;
            words >> lane;
            int channel = -1;
            for (int c = 0; c < kChannels; ++c)
                if (lane == std::string(kLanes[c]) + ":") channel = c;
            if (channel < 0) return r.fail("a lane is drums:, bass:, harm: or lead:");
            if (lanesDone[size_t(channel)]) return r.fail("lane " + lane + " twice");
            lanesDone[size_t(channel)] = true;
            XmPattern& p = score->patterns[size_t(pattern)];
            // The row count starts at 0 on each lane line, so a whole lane is written on one line.
            int row = 0;
            std::string item;
            while (words >> item) {
                // name[+k|-k][@instrument][*n] or _n (n empty rows)
                int repeat = 1;
                // Suffixes are stripped in a fixed order: repeat, then instrument swap, then
                // transposition. "bassA+5@pad*2" plays clip bassA twice, five semitones up, on
                // pad.
                size_t star = item.find('*');
                if (star != std::string::npos) {
                    repeat = std::atoi(item.c_str() + star + 1);
                    item = item.substr(0, star);
                    if (repeat < 1) return r.fail("bad repeat in " + item);
                }
                // A rest leaves its cells empty: "_8*2" skips 16 rows.
                if (item[0] == '_') {
                    int n = std::atoi(item.c_str() + 1);
                    if (n < 1) return r.fail("bad rest " + item);
                    row += n * repeat;
                    continue;
                }
                int swapTo = 0;  // name@instrument plays the clip's notes on another instrument
                size_t at = item.find('@');
                if (at != std::string::npos) {
                    std::string other = item.substr(at + 1);
                    if (!instruments.count(other)) return r.fail("unknown instrument " + other);
                    swapTo = instruments.at(other);
                    item = item.substr(0, at);
                }
                int transpose = 0;
                size_t sign = item.find_first_of("+-");
                if (sign != std::string::npos) {
                    transpose = std::atoi(item.c_str() + sign);
                    item = item.substr(0, sign);
                }
                auto it = clips.find(item);
                if (it == clips.end()) return r.fail("unknown clip " + item);
                // A 16-row clip with *4 fills a whole pattern.
                for (int k = 0; k < repeat; ++k) {
                    for (const XmCell& source : it->second.rows) {
                        if (row >= kRows) return r.fail("lane " + lane + " runs past row 63");
                        XmCell cell = source;
                        // Transposition and swap change only cells with a note, so empty or
                        // effect-only rows pass through unchanged; note 49 (C-4) with +12 becomes
                        // 61.
                        if (cell.note) {
                            int n = cell.note + transpose;
                            if (n < 1 || n > 96) return r.fail("transposed note out of range in " + item);
                            cell.note = uint8_t(n);
                            if (swapTo) cell.instrument = uint8_t(swapTo);
                        }
                        // Row 2 of the bass lane goes to cell 2*4+1 = 9.
                        p.cells[size_t(row * kChannels + channel)] = cell;
                        ++row;
                    }
                }
            }
            // A short lane is refused, so padding has to be explicit, for example a 48-row clip
            // followed by _16.
            if (row != kRows)
                return r.fail("lane " + lane + " fills " + std::to_string(row) + " rows, not 64");
        } else {
            return r.fail("an indented line outside a clip or pattern");
        }
    }
    // Closes the last pattern, which has no keyword line after it.
    if (block == PATTERN && !finishPattern()) return false;
    for (size_t i = 0; i < defined.size(); ++i)
        if (!defined[i]) {
            *error = "score: pattern " + std::to_string(i) + " is missing";
            return false;
        }
    // With the check above, this means every order entry refers to a pattern that was written.
    for (uint8_t o : score->orders)
        if (o >= score->patterns.size()) {
            *error = "score: the order list names pattern " + std::to_string(o) + ", which is not written";
            return false;
        }
    // Restart is an index into the order list, so it must be below the list's length.
    if (score->orders.empty() || score->restart >= score->orders.size()) {
        *error = "score: needs orders and a restart position inside them";
        return false;
    }
    return true;
}
