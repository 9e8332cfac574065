// The human-editable sources of the artwork: text grids and plain parameter tables.
//
// Everything a person would want to change without reading the drawing code lives in the
// files declared here: the two fonts, the title label, the emblem, the logo's lettering and
// palettes, and the parameters of the tunnel's glows and clouds.
#pragma once

#include <array>
#include <cstdint>

#include "tools/artgen/image.h"

namespace artgen {

// Fonts: a header line ": <character>" (or ": <decimal code>") followed by the glyph's rows,
// '#' for a lit pixel and '.' for a dark one.
extern const char* const bigFontSource;    // 16 x 16 glyphs
extern const char* const smallFontSource;  // 8 x 8 glyphs, codes 32 to 127

// Pictures drawn with one character per pixel; each key names a colour of its palette.
struct PaletteKey {
    char key;
    Rgb colour;
};

extern const char* const labelPicture;   // 64 x 8, '#' dark lettering, '.' white ground
extern const char* const emblemPicture;  // 16 x 16
extern const std::array<PaletteKey, 9> emblemPalette;

// The logo: letters drawn on a coarse grid (each cell becomes logoCellSize pixels), set
// side by side on a slant, filled with flame and edged with chrome.
struct LogoLettering {
    const char* text;  // the letters to set, each one a glyph of logoLetterSource
    int cellSize;      // pixels per grid cell
    int spacing;       // pixels between letters
    int top;           // first row of the letters inside the logo
    float slant;       // pixels of shift to the right per pixel of height (italic)
    int rimWidth;      // pixels of chrome inside the outline
};
extern const LogoLettering logoLettering;
extern const char* const logoLetterSource;  // coarse glyphs: ": <letter>" then rows
extern const char* const logoMarkPicture;   // the artist's mark, full resolution, '#' lit

struct ColourStop {
    float at;  // 0..1 along the ramp
    Rgb colour;
};
extern const std::array<ColourStop, 6> flameRamp;   // 0 = hottest (core) .. 1 = coolest
extern const std::array<ColourStop, 6> chromeRamp;  // 0 = facing away from the light .. 1 = facing it
extern const Rgb logoMarkColour;

// Atlas B. A glow is a soft round light with optional rays; everything fades to exact black
// at fadeOut x the region's half size, so linear filtering never shows the region's square.
struct GlowParams {
    int x, y, size;    // region in atlas B, top-left corner and side, pixels
    Rgb core;          // colour of the bright centre
    float coreRadius;  // of the centre's Gaussian, in pixels
    Rgb halo;          // colour of the wide soft light around it
    float haloRadius;  // pixels
    float haloLevel;   // 0..1
    Rgb rays;          // colour of the rays
    int rayCount;      // 0 = none; rays are spread evenly around the centre
    float rayAngle;    // degrees of the first ray, counter-clockwise from +x
    float rayLength;   // pixels until a ray has faded out
    float rayWidth;    // pixels across (Gaussian)
    float fadeOut;     // 0..1 of the half size where everything has reached black
};
extern const std::array<GlowParams, 4> glows;

struct CloudParams {
    int x, y, size;    // region in atlas B
    uint32_t seed;     // of the cloud's own noise
    float level;       // peak brightness 0..1
    float baseScale;   // pixels per lattice cell of the coarsest noise octave
    int octaves;       // more octaves give a grainier cloud
    float roughness;   // amplitude kept from one octave to the next
    float grain;       // 0..1 of per-texel speckle on top
    float edgeWobble;  // how far the outline strays from a circle, 0..1 of the radius
    float fadeOut;     // 0..1 of the half size where the cloud has reached black
};
extern const std::array<CloudParams, 2> clouds;

}  // namespace artgen
