// The score reader of the tune generator: turns the human-editable score (score.txt) into the
// order list and the patterns of the module.
//
// The score is written in clips: short named runs of rows, one token per row, which patterns
// then lay out channel by channel (drums, bass, harm, lead), with repeats and transpositions.
// A token is "." for an empty row, or pieces joined by '/':
//   A-4, C#5      a note (with the clip's instrument unless the token names another)
//   kick          an instrument name on its own: its default note (C-4)
//   -             no note (for a cell that only carries a volume or an effect)
//   v40           volume column, decimal 0..64
//   037, 110, A04 an effect as a tracker writes it: effect digit, two hex digits
// '|' may separate bars for the eye and is otherwise ignored. A lane item is a clip name with
// an optional transposition (+k, -k semitones), instrument swap (@name) and repeat (*n), or
// _n for n empty rows.
//
// The reader refuses what the intro's player does not play: effects other than arpeggio (0),
// portamento up (1) and down (2), volume slide (A), set volume (C) and set speed (F, only 06),
// and any lane that does not fill its pattern's 64 rows.
//
// Plain library code with no state: any thread.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/xmwriter/xmwriter.h"

struct Score {
    std::string name;
    std::vector<uint8_t> orders;
    uint16_t restart = 0;
    std::vector<XmPattern> patterns;  // indexed by pattern number
};

// instruments: name -> 1-based instrument number. channels: the number of lanes (4).
bool parseScore(const std::string& text, const std::map<std::string, int>& instruments, Score* score,
                std::string* error);
