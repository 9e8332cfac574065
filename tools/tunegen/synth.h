// The instrument synthesizer of the tune generator: turns the human-editable instrument
// definitions (instruments.txt) into XM instruments with one synthesized sample each.
//
// Every sound is computed from its parameters and a fixed seed, never from the clock, so the
// generator writes the same bytes on every run. Pitched sounds are built additively from
// harmonics that complete a whole number of cycles in the sample's loop, so their loops are
// seamless and free of aliasing; drums and effects are one-shot, or end in a short crossfaded
// loop of their noise that the instrument's volume envelope decays (a cymbal in a tenth of a
// second of data, a riser that the score slides up). A "drive" softly saturates any sound.
//
// Pitch convention: a cell note C-4 sounds at 261.63 Hz (middle C) for every pitched
// instrument; drums and effects sound at their synthesis rate on C-4.
//
// Plain library code with no state: any thread.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/xmwriter/xmwriter.h"

// One instrument as written in the definitions file: a name and its "key = value" lines.
struct InstrumentSpec {
    std::string name;
    std::map<std::string, std::string> values;
    int line = 0;  // where the block starts, for messages
};

// Reads the definitions text: blocks that open with "[name]" followed by "key = value" lines;
// '#' starts a comment. Returns false with a message naming the line on a malformed line.
bool parseInstrumentSpecs(const std::string& text, std::vector<InstrumentSpec>* specs, std::string* error);

// Synthesizes one instrument. Returns false with a message on an unknown kind or a parameter
// that cannot work (for instance a chord ratio that does not fit the loop).
bool synthesizeInstrument(const InstrumentSpec& spec, XmInstrument* instrument, std::string* error);

// Relative note and fine tune that make C-4 play a sample at `rate` samples per second.
void pitchForRate(double rate, int8_t* relativeNote, int8_t* finetune);
