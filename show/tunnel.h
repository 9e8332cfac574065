// The star tunnel: a field of 1,024 additive sprites from atlas B flown through under the
// perspective projection.
//
// Units: depth units (the tunnel depth D is 32), degrees for the roll. Main thread only.
#pragma once
#include <cstdint>

constexpr int32_t spriteCapacity = 1024;

struct SpriteField {
    float spriteX[spriteCapacity];
    float spriteY[spriteCapacity];
    float spriteZ[spriteCapacity];
    float spriteSizeSeed[spriteCapacity];
};

extern SpriteField sprites;

void seedTunnel();
void drawTunnelLayer();
