#include "show/layout.h"

#include "show/show_state.h"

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

// The composition in units of u: the logo is 256u wide and the top bar 56u high; a page is
// 17 glyph cells of 18u between a top line ending at 58u and a bottom line starting 22u above
// the bottom edge; its five lines lie 24u apart, each glyph 16u square.
int32_t textOriginXFor(int32_t width, int32_t u) {
    return (width - 18 * 18 * u) / 2;
}
int32_t textOriginYFor(int32_t stageHeight, int32_t u) {
    return 58 * u + (stageHeight - 174 * u) / 2;
}

// Whether the logo and a whole page fit a stage of width x stageHeight at unit u: the page's
// glyph cells inside the width, its glyph rows between the two blue lines.
bool composes(int32_t width, int32_t stageHeight, int32_t u) {
    const int32_t pageLeft = textOriginXFor(width, u) + 18 * u - 8 * u;
    const int32_t pageRight = textOriginXFor(width, u) + 17 * 18 * u + 8 * u;
    const int32_t pageTop = textOriginYFor(stageHeight, u) - 8 * u;
    const int32_t pageBottom = textOriginYFor(stageHeight, u) + 4 * 24 * u + 8 * u;
    return width - 256 * u >= 0 && pageLeft >= 0 && pageRight <= width && pageTop >= 58 * u &&
           pageBottom <= stageHeight - 22 * u;
}

int32_t stageHeightFor(int32_t width, int32_t height) {
    // Landscape and square screens: the letterbox spans the whole height. On a portrait screen
    // it is a band as tall as a 4:3 screen of the same width, centred, with black above and
    // below, so the logo, the page and the tags stay together as on the stock window.
    if (height <= width) return height;
    const int32_t band = width * 3 / 4;
    return band < height ? band : height;
}

int32_t scaleUnitFor(int32_t width, int32_t stageHeight) {
    int32_t u = width / 400;
    if (u < 2) u = 2;
    // Small, short or ultra-wide screens: the width alone would give a unit at which the logo
    // or the page runs off the screen or over the letterbox, so the unit steps down until they
    // fit (at most to 1, which fits every screen of at least 304 x 194 pixels).
    while (u > 1 && !composes(width, stageHeight, u)) --u;
    return u;
}

}  // namespace

void computeScreenLayout(int32_t width, int32_t height) {
    const int32_t w = width;
    const int32_t h = height;
    // The stage: the rows the letterbox composition occupies, top to bottom.
    const int32_t stage = stageHeightFor(w, h);
    const int32_t top = (h - stage) / 2;
    const int32_t bottom = top + stage;
    const int32_t u = scaleUnitFor(w, stage);
    show.scaleUnit = u;
    show.layout.stageTop = top;
    show.layout.stageHeight = stage;

    // The factor is the single-precision 0.01 (just below it), multiplied at full precision:
    // 1000 rows give 9 bands' worth, not 10.
    show.layout.stripeHeight = static_cast<int32_t>(static_cast<double>(h) * static_cast<double>(0.01f));

    setQuad(show.layout.emblemQuad, 16 * u, 0, 0, 0, 0, 16 * u, 16 * u, 16 * u);
    show.layout.emblemX = 2 * u;
    show.layout.emblemY = bottom - 17 * u;

    // The bars reach the screen's edges; on a portrait screen they also cover the rows above
    // and below the stage.
    show.layout.topBarHeight = top + 56 * u;
    show.layout.bottomBarHeight = h - bottom + 20 * u;
    show.layout.lineHeight = 2 * u;
    show.layout.shadeHeight = 8 * u;
    setQuad(show.layout.logoQuad, 256 * u, 0, 0, 0, 0, 56 * u, 256 * u, 56 * u);
    show.layout.logoX = (w - 256 * u) / 2;
    show.layout.logoY = top;

    setQuad(show.layout.shadeQuads, w, top + 58 * u, 0, top + 58 * u, 0, top + 66 * u, w, top + 66 * u);
    setQuad(show.layout.shadeQuads + 8, w, bottom - 30 * u, 0, bottom - 30 * u, 0, bottom - 22 * u, w,
            bottom - 22 * u);

    show.layout.bigHalfWidth = 8 * u;
    show.layout.bigHalfHeight = 8 * u;
    setCentredQuad(show.layout.bigGlyphQuad, show.layout.bigHalfWidth, show.layout.bigHalfHeight);
    // A text line is 18 cells of 18u (a 16u glyph and a 2u gap), the line's carriage return
    // included.
    show.layout.textOriginX = textOriginXFor(w, u);
    show.layout.textOriginY = top + textOriginYFor(stage, u);
    // Halfway between the top line (ends at 58u) and the bottom line (starts 22u above the
    // stage's bottom).
    show.layout.contentCentreX = static_cast<float>(w) * 0.5f;
    show.layout.contentCentreY = static_cast<float>(top + 58 * u) + static_cast<float>(stage - 80 * u) * 0.5f;

    show.layout.tagHalfSize = 4 * u;
    setCentredQuad(show.layout.tagGlyphQuad, show.layout.tagHalfSize, show.layout.tagHalfSize);
    show.layout.tagOriginX = w - 32 * u;
    show.layout.tagOriginY = bottom - 15 * u;

    show.layout.smallHalfWidth = 2 * u;
    show.layout.smallHalfHeight = 4 * u;
    setCentredQuad(show.layout.smallGlyphQuad, show.layout.smallHalfWidth, show.layout.smallHalfHeight);
    setQuad(show.layout.labelQuad, 33 * u, 9 * u, 33 * u, u, u, u, u, 9 * u);

    show.layout.debugHalfWidth = 2 * u;
    show.layout.debugHalfHeight = 4 * u;
    setCentredQuad(show.layout.debugGlyphQuad, show.layout.debugHalfWidth, show.layout.debugHalfHeight);
    show.layout.debugOriginX = w - 72 * u;
    show.layout.debugOriginY = top + 64 * u;

    setQuad(show.layout.screenQuad, w, 0, 0, 0, 0, h, w, h);
    // s grows by one texel per screen row, t stays inside the image's bottom texel row.
    const float rows = static_cast<float>(h) / 256.0f;
    const float texel = 1.0f / 256.0f;
    show.layout.scanlineTexCoords[0] = 0.0f;
    show.layout.scanlineTexCoords[1] = texel;
    show.layout.scanlineTexCoords[2] = 0.0f;
    show.layout.scanlineTexCoords[3] = 0.0f;
    show.layout.scanlineTexCoords[4] = rows;
    show.layout.scanlineTexCoords[5] = 0.0f;
    show.layout.scanlineTexCoords[6] = rows;
    show.layout.scanlineTexCoords[7] = texel;
}
