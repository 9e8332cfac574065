// The tunnel's lights: four glows and two clouds of atlas B.
//
// The tunnel adds these pictures onto the screen with a linear filter, scaled up to many
// times their size and dimmed by fog, so each must be soft, round and reach exact black
// well inside its square: any light left at the border would show as a square edge.
#include "tools/artgen/sources.h"

namespace artgen {

const std::array<GlowParams, 4> glows = {{
    // x, y, size, core, core radius, halo, halo radius, halo level,
    // rays, ray count, ray angle, ray length, ray width, fade out
    // Blue-white star with short rays: the bulk of the tunnel's stars.
    {0,
     0,
     32,
     {255, 255, 255},
     1.6f,
     {90, 140, 255},
     4.5f,
     0.85f,
     {150, 190, 255},
     4,
     0.0f,
     13.0f,
     1.1f,
     0.88f},
    // Small green star.
    {32,
     0,
     32,
     {230, 255, 230},
     1.5f,
     {60, 220, 90},
     4.0f,
     0.9f,
     {90, 235, 120},
     4,
     45.0f,
     10.0f,
     1.0f,
     0.88f},
    // Orange-red flare with long, thin diagonal rays.
    {0,
     64,
     64,
     {255, 240, 200},
     2.2f,
     {255, 90, 20},
     7.0f,
     0.9f,
     {255, 120, 40},
     4,
     45.0f,
     29.0f,
     0.9f,
     0.94f},
    // Wide, soft, pale-pink halo around a small white core.
    {64, 64, 64, {255, 255, 255}, 2.0f, {255, 150, 185}, 12.0f, 0.55f, {0, 0, 0}, 0, 0.0f, 0.0f, 1.0f, 0.94f},
}};

const std::array<CloudParams, 2> clouds = {{
    // x, y, size, seed, level, base scale, octaves, roughness, grain, edge wobble, fade out
    // Grey, grainy, roughly circular.
    {0, 128, 128, 0x4127u, 0.85f, 24.0f, 5, 0.6f, 0.22f, 0.18f, 0.92f},
    // Grey and softer.
    {128, 128, 128, 0x0C10u, 0.75f, 36.0f, 3, 0.5f, 0.0f, 0.12f, 0.92f},
}};

}  // namespace artgen
