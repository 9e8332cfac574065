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
     2.4f,
     {80, 130, 255},
     5.0f,
     0.9f,
     {170, 200, 255},
     4,
     0.0f,
     14.0f,
     1.2f,
     0.92f},
    // Small green star with faint short rays.
    {32,
     0,
     32,
     {235, 255, 235},
     2.4f,
     {50, 220, 80},
     5.0f,
     0.85f,
     {90, 220, 110},
     4,
     0.0f,
     9.0f,
     1.0f,
     0.92f},
    // Orange-red flare with long, thin diagonal rays.
    {0,
     64,
     64,
     {255, 245, 210},
     3.2f,
     {255, 80, 16},
     8.5f,
     0.95f,
     {255, 110, 36},
     4,
     45.0f,
     30.0f,
     0.9f,
     0.96f},
    // Wide, soft, pale-pink halo around a small white core.
    {64, 64, 64, {255, 255, 255}, 2.8f, {255, 150, 190}, 13.0f, 0.7f, {0, 0, 0}, 0, 0.0f, 0.0f, 1.0f, 0.96f},
}};

const std::array<CloudParams, 2> clouds = {{
    // x, y, size, seed, level, base scale, octaves, roughness, grain, edge wobble, fade out
    // Grey, grainy, roughly circular.
    {0, 128, 128, 0x7A11u, 0.95f, 22.0f, 5, 0.6f, 0.2f, 0.15f, 0.94f},
    // Grey and softer.
    {128, 128, 128, 0x0C10u, 0.9f, 30.0f, 4, 0.45f, 0.0f, 0.12f, 0.94f},
}};

}  // namespace artgen
