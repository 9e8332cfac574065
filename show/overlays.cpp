#include "show/overlays.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "show/gl_state.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "show/text.h"

// The member tags, four big-font characters each; the leading spaces belong to the tags.
const char* const tagTable[5] = {" JOV", "WRN2", "LUNO", " QBX", " FWK"};

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float letterboxBlue[3] = {0.125f, 0.375f, 0.84375f};
constexpr int32_t tagLength = 4;

// Half-transparent dark blue along the blue lines, untouched at the strips' far edges.
constexpr float shadeColours[32] = {
    0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f,  1.0f, 0.0f, 0.0f, 0.0f,  1.0f,
    0.0f, 0.0f, 0.0f,  1.0f, 0.0f, 0.0f, 0.0f,  1.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.25f, 0.5f,
};
// The logo: the full width of atlas A, image rows 198 to 253.
constexpr float logoTexCoords[8] = {1.0f, 0.2265625f, 0.0f, 0.2265625f, 0.0f, 0.0078125f, 1.0f, 0.0078125f};
// The emblem: the 16 x 16 cell at atlas A's top-left corner.
constexpr float emblemTexCoords[8] = {0.0625f, 1.0f, 0.0f, 1.0f, 0.0f, 0.9375f, 0.0625f, 0.9375f};

// Texture coordinates of the tag glyph being drawn; GL reads them at each draw.
float tagTexCoords[8];

}  // namespace

void drawShadeStripLayer() {
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_COLOR_ARRAY);
    glLoadIdentity();
    // Source times source colour plus destination times source alpha: along the blue lines
    // half of what was there plus a touch of blue, at the strips' far edges no change.
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
    glVertexPointer(2, GL_INT, 0, show.layout.shadeQuads);
    glColorPointer(4, GL_FLOAT, 0, shadeColours);
    glDrawArrays(GL_QUADS, 0, 8);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void drawLetterboxLayer() {
    const int32_t w = show.windowWidth;
    const int32_t h = show.windowHeight;
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.0f, 0.0f, 0.0f);
    drawPixelQuad(0, 0, w, show.layout.topBarHeight);
    drawPixelQuad(0, h - show.layout.bottomBarHeight, w, show.layout.bottomBarHeight);
    glColor3fv(letterboxBlue);
    drawPixelQuad(0, show.layout.topBarHeight, w, show.layout.lineHeight);
    drawPixelQuad(0, h - show.layout.bottomBarHeight - show.layout.lineHeight, w, show.layout.lineHeight);

    // The logo replaces its part of the top bar, opaque.
    glEnable(GL_TEXTURE_2D);
    glLoadIdentity();
    glTranslatef(static_cast<float>(show.layout.logoX), static_cast<float>(show.layout.logoY), 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertexPointer(2, GL_INT, 0, show.layout.logoQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, logoTexCoords);
    glDrawArrays(GL_QUADS, 0, 4);
    glEnable(GL_BLEND);
}

void drawTagLayer() {
    const int32_t u = show.scaleUnit;
    const float tau = show.showClock - show.tunnelStartClock;
    float g = std::cos(1.5f * tau) + 0.625f;
    // The next tag takes over while the cosine is in its dark part, once per period.
    if (g < 0.0f) {
        g = 0.0f;
        if (show.tags.tagArmed) {
            show.tags.tagIndex = show.tags.tagIndex == 4 ? 0 : show.tags.tagIndex + 1;
            show.tags.tagArmed = 0;
        }
    } else {
        if (g > 1.0f) g = 1.0f;
        show.tags.tagArmed = 1;
    }

    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(g, g, g);
    glVertexPointer(2, GL_INT, 0, show.layout.tagGlyphQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, tagTexCoords);
    const char* tag = tagTable[show.tags.tagIndex];
    for (int32_t i = 0; i < tagLength; ++i) {
        // Spaces are drawn too: their cell is empty.
        bigFontTexCoords(static_cast<uint8_t>(tag[i]), tagTexCoords);
        glLoadIdentity();
        glTranslatef(static_cast<float>(show.layout.tagOriginX + 9 * u * i),
                     static_cast<float>(show.layout.tagOriginY), 0.0f);
        glDrawArrays(GL_QUADS, 0, 4);
    }
}

void drawFlashLayer() {
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    const float a = show.showClock - show.flashStartClock;
    // The flash has run out after a quarter turn; this frame is still drawn. A show clock that
    // restarted behind the flash's start (a new display) ends it too, instead of letting the
    // sine strobe the screen until the clock catches up.
    if (a > pi * 0.5f || a < 0.0f) show.flashOn = 0;
    const float v = a < 0.0f ? 0.0f : 1.0f - std::sin(a);
    glColor3f(v, v, v);
    glLoadIdentity();
    glVertexPointer(2, GL_INT, 0, show.layout.screenQuad);
    glDrawArrays(GL_QUADS, 0, 4);
    glEnable(GL_TEXTURE_2D);
}

void drawEmblemLayer() {
    const int32_t u = show.scaleUnit;
    glLoadIdentity();
    glBlendFunc(GL_SRC_COLOR, GL_ONE);
    // A bounce lifts the emblem by the full 4u at once; it falls back and hops twice more in
    // shrinking arcs as the bounce fade runs down.
    const float hop = 4.0f * static_cast<float>(u) * show.bounceLevel *
                      std::cos(10.0f * (show.showClock - show.bounceStartClock));
    const float y = static_cast<float>(show.layout.emblemY) - std::fabs(hop);
    glTranslatef(static_cast<float>(show.layout.emblemX), y, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertexPointer(2, GL_INT, 0, show.layout.emblemQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, emblemTexCoords);
    glDrawArrays(GL_QUADS, 0, 4);
}

void drawScreenFilterLayer() {
    glLoadIdentity();
    // Each pixel times (texel + 0.5): the black texels of even rows halve it, the grey ones of
    // odd rows keep it.
    glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    // The texel's grey with the colour's alpha, exactly what white times the texel gives, but
    // cheaper for every pixel of the window.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glVertexPointer(2, GL_INT, 0, show.layout.screenQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, show.layout.scanlineTexCoords);
    glDrawArrays(GL_QUADS, 0, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
