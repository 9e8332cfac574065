// The screen layout: every size, position and quad of the 2D layers, computed from the
// window size whenever a display is created. createDisplay calls computeScreenLayout; the
// layers and the text layout read it as show.layout. Nothing is recomputed per frame, but the
// layout may be computed again at any time for a new size (a resized window, a rotated
// phone): every value depends on the width and height alone.
//
// The letterbox composition (bars, logo, page, tags, emblem) lies on a stage: the whole
// window on landscape and square screens, a band as tall as a 4:3 screen of the same width,
// centred, on portrait ones. The unit u is the width / 400, at least 2, lowered (to 1 at
// most) where the logo or a page would not fit the stage at it: small, short and ultra-wide
// screens. The boot screen, flash and scanlines cover the whole window.
//
// Units: window pixels, origin top-left, y down; quads are 4 vertices of (x, y) int32 pairs,
// counter-clockwise on screen. Every size is a whole multiple of the scale unit u.
// Main thread only.
#pragma once
#include <cstdint>

struct ScreenLayout {
    int32_t stageTop, stageHeight;  // the rows of the letterbox composition
    int32_t stripeHeight;
    int32_t emblemQuad[8];
    int32_t emblemX, emblemY;
    int32_t topBarHeight;
    int32_t bottomBarHeight;
    int32_t lineHeight;
    int32_t shadeHeight;
    int32_t logoQuad[8];
    int32_t logoX, logoY;  // the logo's top-left corner
    int32_t shadeQuads[16];
    int32_t bigHalfWidth, bigHalfHeight;
    int32_t bigGlyphQuad[8];
    int32_t textOriginX, textOriginY;
    float contentCentreX, contentCentreY;
    int32_t tagHalfSize;
    int32_t tagGlyphQuad[8];
    int32_t tagOriginX, tagOriginY;
    int32_t smallHalfWidth, smallHalfHeight;
    int32_t smallGlyphQuad[8];
    int32_t labelQuad[8];
    int32_t debugHalfWidth, debugHalfHeight;
    int32_t debugGlyphQuad[8];
    int32_t debugOriginX, debugOriginY;
    int32_t screenQuad[8];
    float scanlineTexCoords[8];
};

// Fills show.layout and the show state's scaleUnit for a window of width x height pixels.
void computeScreenLayout(int32_t width, int32_t height);
