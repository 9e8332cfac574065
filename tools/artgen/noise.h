// Deterministic noise for the artwork: hashed lattice values, no global state, no clock.
#pragma once

#include <cmath>
#include <cstdint>

namespace artgen {

// A well-mixed 32-bit hash of a lattice point and a seed.
inline uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h =
        seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// 0..1 from a lattice point.
inline float latticeValue(int32_t x, int32_t y, uint32_t seed) {
    return static_cast<float>(hash3(x, y, seed) >> 8) / 16777216.0f;
}

inline float smoothStep(float edge0, float edge1, float v) {
    float t = (v - edge0) / (edge1 - edge0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

// Smoothly interpolated value noise, 0..1, one lattice cell per unit.
inline float valueNoise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const float tx = smoothStep(0, 1, x - fx), ty = smoothStep(0, 1, y - fy);
    const float a = latticeValue(ix, iy, seed), b = latticeValue(ix + 1, iy, seed);
    const float c = latticeValue(ix, iy + 1, seed), d = latticeValue(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Fractal sum of octaves, normalised to 0..1; each octave doubles the frequency and keeps
// `roughness` of the amplitude.
inline float fractalNoise(float x, float y, int octaves, float roughness, uint32_t seed) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + static_cast<uint32_t>(i) * 1013u);
        total += amplitude;
        amplitude *= roughness;
        x *= 2;
        y *= 2;
    }
    return sum / total;
}

inline uint8_t toByte(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace artgen
