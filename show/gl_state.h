// GL state of one display, the two texture atlases and the projections.
//
// createDisplay runs setPerspective and initGl at every display creation with the new context
// current; everything they set belongs to that context. The frame driver and the layers call
// the projections and drawPixelQuad. Units: pixels for the 2D calls (origin top-left, y down), degrees
// for the field of view. Main thread only.
#pragma once
#include <cstdint>

// Texture names: each equals the resource identifier of its bitmap.
constexpr uint32_t atlasA = 309;  // fonts, emblem, title label, logo, scanline row
constexpr uint32_t atlasB = 312;  // glows and clouds of the tunnel

constexpr float nearPlane = 0.5f;
constexpr float farPlane = 1000.0f;
constexpr float tunnelDepth = 32.0f;

// Sets up fog, culling and client arrays, loads both atlases, creates the frame timer (show.timer), seeds
// the tunnel and lays out the current text for the window: measured only, or with its glyphs
// placed when `placeGlyphs` is 1 (layoutPage). False only when no frame timer could be made
// (the display then fails); a missing bitmap is not a failure.
bool initGl(uint8_t placeGlyphs);
// Puts the context into the drawing mode that the show state's `textured` names: filled
// polygons with atlas A bound, or outlines of front faces with no texture bound (F2). initGl
// calls it, so a new display keeps the mode across Space.
void applyDrawingMode();
// Uploads bitmap resource `id` as the texture named `id` with the given wrap and filter.
void loadTexture(int32_t id, int32_t wrap, int32_t filter);
void setPerspective(int32_t width, int32_t height);
void setOrtho(int32_t width, int32_t height);
// One quad (x, y)..(x + width, y + height) in window pixels, counter-clockwise on screen.
void drawPixelQuad(int32_t x, int32_t y, int32_t width, int32_t height);
