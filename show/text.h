// Text pages: the six page texts and the page table, the layout of the current text
// (show.pageText) into glyph records, and the text layer that types pages in and out.
//
// layoutPage is called by initGl for every new display (measuring only at the start, its
// glyphs placed at a full-screen switch) and by the cue sheet when a page starts or types
// out; drawFrame calls drawTextLayer while textOn is set, under setOrtho with atlas A bound.
// Units: window pixels for glyph positions, radians for angles, show-clock units for time.
// Main thread only.
#pragma once
#include <cstdint>

struct GlyphRecord {
    int32_t code;
    float x, y;        // final centre of the glyph
    float angle;       // direction from the content centre
    float radius;      // distance from the content centre
    float startClock;  // show clock when revealed; -1 not yet
    float progress;    // 0..1, also the drawing scale
};

constexpr int32_t glyphCapacity = 100;

// The text state, the show state's `text`.
struct TextState {
    int32_t textLength;
    float layoutClock;
    int32_t typedCount;
    GlyphRecord glyphRecords[glyphCapacity];
};

// Entry 0 is the empty page, entries 1..6 the six pages.
extern const char* const pageTable[7];

void layoutPage(uint8_t placeGlyphs);
// Places the current page's glyphs for the current screen layout (after the display changed
// size), keeping how far the page has been typed in or out.
void relayoutPage();
void drawTextLayer();

// Texture coordinates of the big-font cell of `code` in atlas A, four (s, t) pairs in the
// order of the glyph quads' corners, so the glyph stands upright. Shared with the tag layer.
void bigFontTexCoords(int32_t code, float* coords);

// The text position revealed at step j in reveal style 0..3 of a text of n positions.
int32_t revealPosition(int32_t style, int32_t j, int32_t n);
// Positions revealed by now: grows with the show clock while typing in, all once typing out.
int32_t currentTypedCount();
// The drawing step of one glyph without the drawing: reveals record k if it is new, stores its
// growth in `progress` and gives its centre this frame. k must be below glyphCapacity.
void animateGlyph(int32_t style, int32_t k, float* x, float* y);
