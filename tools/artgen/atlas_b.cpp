// Atlas B: the tunnel's four glows and two clouds.
#include <algorithm>
#include <cmath>

#include "tools/artgen/artwork.h"
#include "tools/artgen/noise.h"
#include "tools/artgen/sources.h"

namespace artgen {

namespace {

constexpr float pi = 3.14159265358979f;

// Linear light per channel where 1.0 means a full byte; sums may exceed 1, and expose decides what
// the excess does.
struct Light {
    float r = 0, g = 0, b = 0;
    void add(Rgb c, float level) {
        r += c.r / 255.0f * level;
        g += c.g / 255.0f * level;
        b += c.b / 255.0f * level;
    }
};

// 1 at the centre, falling smoothly to exactly 0 at radius `end` and beyond.
float window(float radius, float end) {
    // Example: a radius of half of end gives t = 0.75 and a weight of 0.5625.
    const float t = 1 - (radius / end) * (radius / end);
    return t > 0 ? t * t : 0.0f;
}

// Bright colours bleach towards white instead of clipping hue by hue.
Rgb expose(Light light, float scale) {
    const float peak = std::max({light.r, light.g, light.b});
    // Half of the brightest channel's excess is added to all three: light (1.4, 0.6, 0.2) has
    // spill 0.2 and becomes (1.6, 0.8, 0.4) before scaling, so green and blue rise with red.
    const float spill = peak > 1 ? (peak - 1) * 0.5f : 0.0f;
    return {toByte((light.r + spill) * scale), toByte((light.g + spill) * scale),
            toByte((light.b + spill) * scale)};
}

void drawGlow(Image& atlas, const GlowParams& glow) {
    const float half = static_cast<float>(glow.size) * 0.5f;
    // Pixel centres are measured from the square's middle with y pointing up, so ray angles turn
    // counter-clockwise from +x. Light is a Gaussian core plus a halo falling as 1/(1 + h cubed)
    // plus the rays, all scaled by a window that reaches zero at fadeOut times half the size.
    const float end = glow.fadeOut * half;
    for (int y = 0; y < glow.size; ++y) {
        for (int x = 0; x < glow.size; ++x) {
            const float px = static_cast<float>(x) + 0.5f - half, py = half - (static_cast<float>(y) + 0.5f);
            const float radius = std::sqrt(px * px + py * py);
            const float fade = window(radius, end);
            // Pixels past end are not written, so a glow's square corners leave whatever the atlas
            // already holds.
            if (fade <= 0) continue;
            Light light;
            light.add(glow.core, std::exp(-(radius * radius) / (glow.coreRadius * glow.coreRadius)));
            const float h = radius / glow.haloRadius;
            light.add(glow.halo, glow.haloLevel / (1 + h * h * h));
            for (int k = 0; k < glow.rayCount; ++k) {
                // Rays are spaced evenly from rayAngle: four rays at 45 point to 45, 135, 225 and
                // 315 degrees.
                const float angle =
                    (glow.rayAngle + 360.0f * static_cast<float>(k) / glow.rayCount) * pi / 180;
                // along and across are the pixel's coordinates in the ray's own frame; only the
                // forward side, up to rayLength, is lit.
                const float along = px * std::cos(angle) + py * std::sin(angle);
                const float across = -px * std::sin(angle) + py * std::cos(angle);
                if (along <= 0 || along >= glow.rayLength) continue;
                // Rays grow out of the core instead of squaring it off.
                const float reach =
                    (1 - along / glow.rayLength) * smoothStep(0, 2.5f * glow.coreRadius, along);
                // The ray widens by 2 percent of rayWidth for each pixel away from the centre.
                const float spread = glow.rayWidth * (1 + 0.02f * along);
                light.add(glow.rays, reach * reach * std::exp(-(across * across) / (spread * spread)));
            }
            atlas.at(glow.x + x, glow.y + y) = expose(light, fade);
        }
    }
}

void drawCloud(Image& atlas, const CloudParams& cloud) {
    const float half = static_cast<float>(cloud.size) * 0.5f;
    const float end = cloud.fadeOut * half;
    // The outline strays from a circle by a few smooth bumps, their phases from the seed.
    float phase[3];
    // One phase per bump frequency, so each seed gives its own outline.
    for (int i = 0; i < 3; ++i) phase[i] = latticeValue(i, 7, cloud.seed) * 2 * pi;
    for (int y = 0; y < cloud.size; ++y) {
        for (int x = 0; x < cloud.size; ++x) {
            const float px = static_cast<float>(x) + 0.5f - half, py = static_cast<float>(y) + 0.5f - half;
            const float radius = std::sqrt(px * px + py * py);
            if (radius >= end) continue;
            const float angle = std::atan2(py, px);
            // The weights sum to 1.9, so dividing keeps bumps within -1..1 and 0.5 + 0.5 bumps
            // within 0..1, which puts edge between end (1 - edgeWobble) and end.
            const float bumps = (std::sin(2 * angle + phase[0]) + std::sin(3 * angle + phase[1]) * 0.6f +
                                 std::sin(5 * angle + phase[2]) * 0.3f) /
                                1.9f;
            const float edge = end * (1 - cloud.edgeWobble * (0.5f + 0.5f * bumps));
            const float shape = smoothStep(edge, edge * 0.25f, radius);
            const float density =
                fractalNoise(static_cast<float>(x) / cloud.baseScale, static_cast<float>(y) / cloud.baseScale,
                             cloud.octaves, cloud.roughness, cloud.seed);
            const float puffs = smoothStep(0.25f, 0.8f, density);
            // XOR with a constant gives the grain a seed of its own, apart from the density noise
            // on cloud.seed.
            const float speckle = latticeValue(x, y, cloud.seed ^ 0x5EEDu);
            float v = cloud.level * shape * (0.4f + 0.6f * puffs);
            // A grain of 0 leaves v unchanged; a grain of 1 makes the factor 2 speckle squared.
            v *= 1 - cloud.grain + cloud.grain * 2 * speckle * speckle;
            // Every pixel reaching here has radius below end, so this is 0.5 window + 0.5: 1 at
            // the centre, about 0.78 at half of end, near 0.5 at the rim.
            v *= window(radius, end) * 0.5f + 0.5f * (radius < end ? 1.0f : 0.0f);
            const uint8_t grey = toByte(v);
            atlas.at(cloud.x + x, cloud.y + y) = {grey, grey, grey};
        }
    }
}

}  // namespace

bool buildAtlasB(Image& atlas, std::string& error) {
    atlas = Image(atlasSize, atlasSize);
    for (const GlowParams& glow : glows) {
        // Each square is checked against the atlas before drawing, since the drawers write through
        // at() with no clipping of their own.
        if (glow.x < 0 || glow.y < 0 || glow.x + glow.size > atlasSize || glow.y + glow.size > atlasSize) {
            error = "a glow lies outside atlas B";
            return false;
        }
        drawGlow(atlas, glow);
    }
    // Clouds are drawn after the glows and write every pixel within their end radius, so where the
    // two overlap the cloud wins.
    for (const CloudParams& cloud : clouds) {
        if (cloud.x < 0 || cloud.y < 0 || cloud.x + cloud.size > atlasSize ||
            cloud.y + cloud.size > atlasSize || cloud.octaves < 1) {
            error = "a cloud lies outside atlas B or has no noise";
            return false;
        }
        drawCloud(atlas, cloud);
    }
    return true;
}

}  // namespace artgen
