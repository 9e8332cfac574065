// The star tunnel: a field of 1,024 additive sprites from atlas B (blue and green stars, red
// flares, clouds, white glows) flown through under the perspective projection. Owns the sprite
// field, seeded from the shared random generator by seedTunnel (called by initGl at every
// display creation) and drawn by drawTunnelLayer (called by drawFrame while tunnelOn is set).
//
// Units: depth units (the tunnel depth D is 32; the viewer at z = 0 looks down -z), degrees
// for the roll, show-clock radians for time. Main thread only.
#pragma once
#include <cstdint>

constexpr int32_t spriteCapacity = 1024;

// The classes follow one another from sprite 0; the white glows take the rest.
constexpr int32_t blueStarCount = 512;
constexpr int32_t greenStarCount = 256;
constexpr int32_t redFlareCount = 32;
constexpr int32_t cloudCount = 16;
constexpr int32_t firstGreenStar = blueStarCount;
constexpr int32_t firstRedFlare = firstGreenStar + greenStarCount;
constexpr int32_t firstCloud = firstRedFlare + redFlareCount;
constexpr int32_t firstWhiteGlow = firstCloud + cloudCount;

struct SpriteField {
    float spriteX[spriteCapacity];
    float spriteY[spriteCapacity];
    float spriteZ[spriteCapacity];  // base depth; drawn at travel + spriteZ
    float spriteSizeSeed[spriteCapacity];
};

extern SpriteField sprites;

void seedTunnel();
void drawTunnelLayer();

// The depth sprite i is drawn at for a travel; a sprite that has passed the viewer (z > 0) is
// moved D units back for the frames that follow, and this one still returns the old depth.
float advanceSprite(int32_t i, float travel);
// Grey level of a flare or glow at depth z: 1 until its last 4 units, then down to 0.
float spriteFade(float z);
// Colour of cloud j (0..15) at depth z for a travel: red, green, blue into rgb.
void cloudColour(int32_t j, float z, float travel, float* rgb);
