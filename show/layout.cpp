#include "show/layout.h"

#include "show/show_state.h"

ScreenLayout layout;

namespace {

// Writes a quad of four (x, y) vertices.
void setQuad(int32_t* quad, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t x3, int32_t y3) {
    quad[0] = x0;
    quad[1] = y0;
    quad[2] = x1;
    quad[3] = y1;
    quad[4] = x2;
    quad[5] = y2;
    quad[6] = x3;
    quad[7] = y3;
}

// A glyph quad centred on the origin, corners in the order the layers' texture tables expect.
void setCentredQuad(int32_t* quad, int32_t halfWidth, int32_t halfHeight) {
    setQuad(quad, halfWidth, halfHeight, halfWidth, -halfHeight, -halfWidth, -halfHeight, -halfWidth,
            halfHeight);
}

}  // namespace

void computeScreenLayout(int32_t width, int32_t height) {
    const int32_t w = width;
    const int32_t h = height;
    int32_t u = w / 400;
    if (u < 2) u = 2;
    show.scaleUnit = u;

    // The factor is the single-precision 0.01 (just below it), multiplied at full precision:
    // 1000 rows give 9 bands' worth, not 10.
    layout.stripeHeight = static_cast<int32_t>(static_cast<double>(h) * static_cast<double>(0.01f));

    setQuad(layout.emblemQuad, 16 * u, 0, 0, 0, 0, 16 * u, 16 * u, 16 * u);
    layout.emblemX = 2 * u;
    layout.emblemY = h - 17 * u;

    layout.topBarHeight = 56 * u;
    layout.bottomBarHeight = 20 * u;
    layout.lineHeight = 2 * u;
    layout.shadeHeight = 8 * u;
    setQuad(layout.logoQuad, 256 * u, 0, 0, 0, 0, 56 * u, 256 * u, 56 * u);
    layout.logoX = (w - 256 * u) / 2;

    setQuad(layout.shadeQuads, w, 58 * u, 0, 58 * u, 0, 66 * u, w, 66 * u);
    setQuad(layout.shadeQuads + 8, w, h - 30 * u, 0, h - 30 * u, 0, h - 22 * u, w, h - 22 * u);

    layout.bigHalfWidth = 8 * u;
    layout.bigHalfHeight = 8 * u;
    setCentredQuad(layout.bigGlyphQuad, layout.bigHalfWidth, layout.bigHalfHeight);
    // A text line is 18 cells of 18u (a 16u glyph and a 2u gap), the line's carriage return
    // included.
    layout.textOriginX = (w - 18 * 18 * u) / 2;
    layout.textOriginY = 58 * u + (h - 174 * u) / 2;
    // Halfway between the top line (ends at 58u) and the bottom line (starts at H - 22u).
    layout.contentCentreX = static_cast<float>(w) * 0.5f;
    layout.contentCentreY = static_cast<float>(58 * u) + static_cast<float>(h - 80 * u) * 0.5f;

    layout.tagHalfSize = 4 * u;
    setCentredQuad(layout.tagGlyphQuad, layout.tagHalfSize, layout.tagHalfSize);
    layout.tagOriginX = w - 32 * u;
    layout.tagOriginY = h - 15 * u;

    layout.smallHalfWidth = 2 * u;
    layout.smallHalfHeight = 4 * u;
    setCentredQuad(layout.smallGlyphQuad, layout.smallHalfWidth, layout.smallHalfHeight);
    setQuad(layout.labelQuad, 33 * u, 9 * u, 33 * u, u, u, u, u, 9 * u);

    layout.debugHalfWidth = 2 * u;
    layout.debugHalfHeight = 4 * u;
    setCentredQuad(layout.debugGlyphQuad, layout.debugHalfWidth, layout.debugHalfHeight);
    layout.debugOriginX = w - 72 * u;
    layout.debugOriginY = 64 * u;

    setQuad(layout.screenQuad, w, 0, 0, 0, 0, h, w, h);
    // s grows by one texel per screen row, t stays inside the image's bottom texel row.
    const float rows = static_cast<float>(h) / 256.0f;
    const float texel = 1.0f / 256.0f;
    layout.scanlineTexCoords[0] = 0.0f;
    layout.scanlineTexCoords[1] = texel;
    layout.scanlineTexCoords[2] = 0.0f;
    layout.scanlineTexCoords[3] = 0.0f;
    layout.scanlineTexCoords[4] = rows;
    layout.scanlineTexCoords[5] = 0.0f;
    layout.scanlineTexCoords[6] = rows;
    layout.scanlineTexCoords[7] = texel;
}
