#include "show/tunnel.h"

#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <utility>

#include "show/gl_state.h"
#include "show/helpers.h"
#include "show/show_state.h"

namespace {

constexpr float pi = 3.14159265358979f;
// Random spreads: lateral positions within +-D, sizes within +-0.75 D (in hundredths).
constexpr int32_t positionModulus = static_cast<int32_t>(tunnelDepth * 100.0f);
constexpr int32_t sizeModulus = static_cast<int32_t>(tunnelDepth * 75.0f);
// Flares, clouds and glows fade out over their last units before the viewer.
constexpr float fadeDepth = 4.0f;

// Every sprite is this quad, scaled per class; counter-clockwise, so front-facing.
constexpr float quadHalf = 0.25f;
constexpr float spriteQuad[8] = {-0.25f, -0.25f, 0.25f, -0.25f, 0.25f, 0.25f, -0.25f, 0.25f};

// Atlas B pictures in the sprite quad's corner order (t = 1 is the image's top row). Each
// pairs the first corner with the region's right edge: drawn mirrored, which the nearly
// symmetric pictures hide. Indexed by SpritePicture.
constexpr float pictureTexCoords[PICTURE_COUNT][8] = {
    {0.125f, 0.875f, 0.0f, 0.875f, 0.0f, 1.0f, 0.125f, 1.0f},    // blue star
    {0.25f, 0.875f, 0.125f, 0.875f, 0.125f, 1.0f, 0.25f, 1.0f},  // green star
    {0.25f, 0.5f, 0.0f, 0.5f, 0.0f, 0.75f, 0.25f, 0.75f},        // red flare
    {0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.75f, 0.5f, 0.75f},        // white glow
    {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f},            // cloud 1
    {1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f},            // cloud 2
};

// Remainder of the next random value in hundredths; its sign follows the value.
float randomHundredths(int32_t modulus) {
    return static_cast<float>(randomNext() % modulus) * 0.01f;
}

float clampColour(float v) {
    return v < 0.0f ? 0.0f : v;
}

}  // namespace

void seedTunnel() {
    // The order of the draws fixes the field for a given generator state.
    for (int32_t i = 0; i < spriteCapacity; ++i) {
        show.sprites.spriteX[i] = randomHundredths(positionModulus);
        show.sprites.spriteY[i] = randomHundredths(positionModulus);
        show.sprites.spriteZ[i] = -4.0f * tunnelDepth - randomHundredths(positionModulus);
        show.sprites.spriteSizeSeed[i] = randomHundredths(sizeModulus) + 0.25f;
    }
    // The clouds start nearer than everything else, so they arrive first.
    for (int32_t i = firstCloud; i < firstWhiteGlow; ++i) {
        show.sprites.spriteZ[i] = -2.0f * tunnelDepth - randomHundredths(positionModulus);
    }
}

float advanceSprite(int32_t i, float travel) {
    const float z = travel + show.sprites.spriteZ[i];
    if (z > 0.0f) show.sprites.spriteZ[i] -= tunnelDepth;
    return z;
}

float spriteFade(float z) {
    return z <= -fadeDepth ? 1.0f : clampColour(-z / fadeDepth);
}

void cloudColour(int32_t j, float z, float travel, float* rgb) {
    const float b = z <= -fadeDepth ? 0.3f : clampColour(-0.075f * z);
    // Neighbouring clouds are an eighth of a turn apart in tint; the tint swings between blue
    // and red as the field travels.
    const float a = static_cast<float>(j) * 45.0f * pi / 180.0f + 0.025f * travel;
    const float w = 0.375f * b * std::cos(a);
    rgb[0] = clampColour(b - w);
    rgb[1] = clampColour(b + 0.375f * w);
    rgb[2] = clampColour(b + w);
}

SpriteOutline spriteQuadOutline(int32_t picture) {
    SpriteOutline quad{};
    quad.count = 4;
    for (int32_t p = 0; p < 4; ++p) {
        quad.x[p] = spriteQuad[2 * p];
        quad.y[p] = spriteQuad[2 * p + 1];
        quad.s[p] = pictureTexCoords[picture][2 * p];
        quad.t[p] = pictureTexCoords[picture][2 * p + 1];
    }
    return quad;
}

namespace {

// A convex polygon in texel units of the atlas (u along s, v along t).
struct TexelPolygon {
    int32_t count;
    float u[maxOutlinePoints], v[maxOutlinePoints];
};

// Keeps the part of the polygon where a u + b v <= c.
void clipPolygon(TexelPolygon* polygon, float a, float b, float c) {
    TexelPolygon kept{};
    for (int32_t p = 0; p < polygon->count; ++p) {
        const int32_t q = (p + 1) % polygon->count;
        const float dp = a * polygon->u[p] + b * polygon->v[p] - c;
        const float dq = a * polygon->u[q] + b * polygon->v[q] - c;
        if (dp <= 0.0f && kept.count < maxOutlinePoints) {
            kept.u[kept.count] = polygon->u[p];
            kept.v[kept.count++] = polygon->v[p];
        }
        if ((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f)) {
            const float f = dp / (dp - dq);
            if (kept.count < maxOutlinePoints) {
                kept.u[kept.count] = polygon->u[p] + f * (polygon->u[q] - polygon->u[p]);
                kept.v[kept.count++] = polygon->v[p] + f * (polygon->v[q] - polygon->v[p]);
            }
        }
    }
    *polygon = kept;
}

// Linear filtering reads the texels whose centres lie less than one texel away along each
// axis; the extra half texel covers the rounding of interpolated coordinates.
constexpr float filterReach = 1.5f;

SpriteOutline fitOutline(int32_t picture, const uint8_t* rgb, int32_t width, int32_t height) {
    const float* table = pictureTexCoords[picture];
    // The picture's region in texels; the tables pair x with s and y with t.
    const float s0 = table[0], s1 = table[2], t0 = table[1], t3 = table[7];
    const int32_t i0 = static_cast<int32_t>(std::fmin(s0, s1) * width + 0.5f);
    const int32_t i1 = static_cast<int32_t>(std::fmax(s0, s1) * width + 0.5f);
    const int32_t j0 = static_cast<int32_t>(std::fmin(t0, t3) * height + 0.5f);
    const int32_t j1 = static_cast<int32_t>(std::fmax(t0, t3) * height + 0.5f);

    // Bounds of the lit texel centres along u, v, u + v and u - v.
    float lo[4] = {1e9f, 1e9f, 1e9f, 1e9f}, hi[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
    bool lit = false;
    for (int32_t j = j0; j < j1; ++j) {
        for (int32_t i = i0; i < i1; ++i) {
            const uint8_t* texel = rgb + 3 * (static_cast<size_t>(j) * width + i);
            if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0) continue;
            lit = true;
            const float u = static_cast<float>(i) + 0.5f, v = static_cast<float>(j) + 0.5f;
            const float along[4] = {u, v, u + v, u - v};
            for (int32_t k = 0; k < 4; ++k) {
                lo[k] = std::fmin(lo[k], along[k]);
                hi[k] = std::fmax(hi[k], along[k]);
            }
        }
    }
    SpriteOutline outline{};
    if (!lit) return outline;

    TexelPolygon polygon{
        4,
        {static_cast<float>(i0), static_cast<float>(i1), static_cast<float>(i1), static_cast<float>(i0)},
        {static_cast<float>(j0), static_cast<float>(j0), static_cast<float>(j1), static_cast<float>(j1)}};
    const float r = filterReach, d = 2.0f * filterReach;
    clipPolygon(&polygon, -1.0f, 0.0f, -(lo[0] - r));
    clipPolygon(&polygon, 1.0f, 0.0f, hi[0] + r);
    clipPolygon(&polygon, 0.0f, -1.0f, -(lo[1] - r));
    clipPolygon(&polygon, 0.0f, 1.0f, hi[1] + r);
    clipPolygon(&polygon, -1.0f, -1.0f, -(lo[2] - d));
    clipPolygon(&polygon, 1.0f, 1.0f, hi[2] + d);
    clipPolygon(&polygon, -1.0f, 1.0f, -(lo[3] - d));
    clipPolygon(&polygon, 1.0f, -1.0f, hi[3] + d);

    // Back to the quad's units: x runs from corner 0 to corner 1 as s from s0 to s1, y from
    // corner 0 to corner 3 as t from t0 to t3.
    outline.count = polygon.count;
    for (int32_t p = 0; p < polygon.count; ++p) {
        const float s = polygon.u[p] / static_cast<float>(width);
        const float t = polygon.v[p] / static_cast<float>(height);
        outline.s[p] = s;
        outline.t[p] = t;
        outline.x[p] = -quadHalf + 2.0f * quadHalf * (s - s0) / (s1 - s0);
        outline.y[p] = -quadHalf + 2.0f * quadHalf * (t - t0) / (t3 - t0);
    }
    // The mirrored mapping turns the winding; keep it counter-clockwise like the quad.
    float area = 0.0f;
    for (int32_t p = 0; p < outline.count; ++p) {
        const int32_t q = (p + 1) % outline.count;
        area += outline.x[p] * outline.y[q] - outline.x[q] * outline.y[p];
    }
    if (area < 0.0f) {
        for (int32_t p = 0, q = outline.count - 1; p < q; ++p, --q) {
            std::swap(outline.x[p], outline.x[q]);
            std::swap(outline.y[p], outline.y[q]);
            std::swap(outline.s[p], outline.s[q]);
            std::swap(outline.t[p], outline.t[q]);
        }
    }
    return outline;
}

}  // namespace

void fitSpriteOutlines(const uint8_t* rgb, int32_t width, int32_t height) {
    show.tunnelPictures.outlinesFitted = 1;
    for (int32_t picture = 0; picture < PICTURE_COUNT; ++picture)
        show.tunnelPictures.outlines[picture] =
            rgb ? fitOutline(picture, rgb, width, height) : spriteQuadOutline(picture);
}

namespace {

// The clouds are soft and magnified: a texel of a cloud at the fog's end, where it fades to
// black, spans H / 205 window pixels, and nearer ones more. From 820 rows on that is at least
// four, and the clouds are drawn at half the window's size and stretched back with linear
// filtering, at a quarter of the fill. From 1,080 rows on (5.3 pixels or more) they are drawn
// at a quarter of the size, a sixteenth of the fill: a texel still spans at least 1.3 pixels
// of the small picture, and the stretched clouds stay within 3 % of full range of the clouds
// drawn at full size (measured at 1920 x 1080), smoothed a little more than at half size.
constexpr int32_t halfSizeCloudsFromHeight = 820;
constexpr int32_t quarterSizeCloudsFromHeight = 1080;

}  // namespace

void setUpTunnelGl() {
    // A display set up again on the same context would keep the old picture's texture.
    TunnelPictures& pictures = show.tunnelPictures;
    if (pictures.cloudTexture && glIsTexture(pictures.cloudTexture))
        glDeleteTextures(1, &pictures.cloudTexture);
    pictures.cloudTexture = 0;
    pictures.cloudWidth = pictures.cloudHeight = 0;

    // Atlas B is 256 x 256; any other size (or no memory to read it into) keeps the full quads.
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, atlasB);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    uint8_t* texels =
        width == 256 && height == 256 ? static_cast<uint8_t*>(allocZeroed(256 * 256 * 3)) : nullptr;
    if (!texels) {
        fitSpriteOutlines(nullptr, 0, 0);
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    fitSpriteOutlines(texels, width, height);
    freeBlock(texels);
}

const SpriteOutline& spriteOutline(int32_t picture) {
    if (!show.tunnelPictures.outlinesFitted) fitSpriteOutlines(nullptr, 0, 0);
    return show.tunnelPictures.outlines[picture];
}

namespace {

// Everything drawn in one frame, built on the processor: eye-space positions (the roll and
// each sprite's own transform applied), texture coordinates and colours. Stars come first and
// stay quads; the larger sprites follow, as outlines split into triangles when textured.
constexpr int32_t starCount = blueStarCount + greenStarCount;
constexpr int32_t maxVertices = starCount * 4 + (spriteCapacity - starCount) * maxOutlinePoints;
constexpr int32_t maxIndices = (spriteCapacity - starCount) * (maxOutlinePoints - 2) * 3;
struct SpriteBatch {
    float positions[maxVertices * 3];
    float texCoords[maxVertices * 2];
    float colours[maxVertices * 3];
    uint16_t indices[maxIndices];
    int32_t vertexCount;
    int32_t indexCount;
};
SpriteBatch batch;

// The whole field's roll about the line of sight and its sway, for one frame.
struct FieldMotion {
    float rollCos, rollSin, driftX, driftY;
};

// Whether a sprite at depth z can change a pixel: not beyond the fog's end, where it would
// add black, and not wholly behind the near plane, where it is clipped away.
constexpr float fogStart = tunnelDepth * 0.5f;

bool canLight(float z) {
    return z > -tunnelDepth && z <= -nearPlane;
}

// Adds sprite i: the outline scaled and turned by the class's transform, placed at the sprite's
// lateral position (times k) plus the sway and at depth z, then rolled with the field; one
// colour throughout. Outlines other than quads become a fan of triangles.
void addSprite(const FieldMotion& m, int32_t i, float k, float z, const SpriteOutline& outline, float scale,
               float turnCos, float turnSin, const float* rgb, bool quad) {
    const float px = show.sprites.spriteX[i] * k + m.driftX;
    const float py = show.sprites.spriteY[i] * k + m.driftY;
    const int32_t first = batch.vertexCount;
    // The fog's linear fall-off to black is the same all over a sprite, which lies at one
    // depth: it is applied here to the colour, and GL's own fog stays off for the tunnel.
    const float fog = std::fmin(1.0f, (tunnelDepth + z) / (tunnelDepth - fogStart));
    const float fogged[3] = {rgb[0] * fog, rgb[1] * fog, rgb[2] * fog};
    for (int32_t p = 0; p < outline.count; ++p) {
        const float cx = outline.x[p] * scale;
        const float cy = outline.y[p] * scale;
        const float lx = px + (turnCos * cx - turnSin * cy);
        const float ly = py + (turnSin * cx + turnCos * cy);
        float* position = &batch.positions[3 * batch.vertexCount];
        position[0] = m.rollCos * lx - m.rollSin * ly;
        position[1] = m.rollSin * lx + m.rollCos * ly;
        position[2] = z;
        batch.texCoords[2 * batch.vertexCount] = outline.s[p];
        batch.texCoords[2 * batch.vertexCount + 1] = outline.t[p];
        float* colour = &batch.colours[3 * batch.vertexCount];
        colour[0] = fogged[0];
        colour[1] = fogged[1];
        colour[2] = fogged[2];
        ++batch.vertexCount;
    }
    if (quad) return;
    for (int32_t p = 1; p + 1 < outline.count; ++p) {
        batch.indices[batch.indexCount++] = static_cast<uint16_t>(first);
        batch.indices[batch.indexCount++] = static_cast<uint16_t>(first + p);
        batch.indices[batch.indexCount++] = static_cast<uint16_t>(first + p + 1);
    }
}

// cos and sin of an angle in degrees, as GL's own rotation takes them.
void turnOf(float degrees, float* c, float* s) {
    const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    *c = static_cast<float>(std::cos(radians));
    *s = static_cast<float>(std::sin(radians));
}

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

}  // namespace

int32_t cloudPictureDivisor(int32_t windowHeight) {
    if (windowHeight >= quarterSizeCloudsFromHeight) return 4;
    return windowHeight >= halfSizeCloudsFromHeight ? 2 : 1;
}

PictureRows cloudRowsFor(int32_t windowFirst, int32_t windowEnd, int32_t windowHeight,
                         int32_t pictureHeight) {
    if (windowEnd <= windowFirst || windowHeight <= 0 || pictureHeight <= 0) return PictureRows{0, 0};
    // Window row y's centre reads the picture at (y + 0.5) * pictureHeight / windowHeight - 0.5
    // texels, between the rows below and above that point; one row more on each side covers
    // the rounding of interpolated coordinates.
    const double scale = static_cast<double>(pictureHeight) / windowHeight;
    int32_t first = static_cast<int32_t>(std::floor((windowFirst + 0.5) * scale - 0.5)) - 1;
    int32_t last = static_cast<int32_t>(std::floor((windowEnd - 0.5) * scale - 0.5)) + 2;
    if (first < 0) first = 0;
    if (last > pictureHeight - 1) last = pictureHeight - 1;
    return PictureRows{first, last - first + 1};
}

namespace {

// The clouds (the batch's first `count` indices) drawn at 1 / `divisor` of the window's size
// into its lower left corner, onto the clear colour already there, copied into a texture and
// stretched over the whole window, which they replace. Additive drawing makes this the same
// as adding them to the cleared window at full size, up to the smoothing of the stretch.
void drawCloudsReduced(int32_t count, int32_t divisor) {
    const int32_t w = show.windowWidth, h = show.windowHeight;
    const int32_t smallW = (w + divisor - 1) / divisor, smallH = (h + divisor - 1) / divisor;
    TunnelPictures& pictures = show.tunnelPictures;
    if (!pictures.cloudTexture || pictures.cloudWidth != smallW || pictures.cloudHeight != smallH) {
        if (!pictures.cloudTexture) glGenTextures(1, &pictures.cloudTexture);
        pictures.cloudWidth = smallW;
        pictures.cloudHeight = smallH;
        glBindTexture(GL_TEXTURE_2D, pictures.cloudTexture);
        // Four bytes a texel, though the window keeps no alpha: llvmpipe filters them faster.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, smallW, smallH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, atlasB);
    }

    // Only the rows of the small picture that the stretch reads for the window rows it may
    // fill (all of them, or those the letterbox leaves between its bars) are drawn and copied;
    // the rest of the texture keeps old rows that nothing samples.
    const GLboolean clipped = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, w, h};
    if (clipped) glGetIntegerv(GL_SCISSOR_BOX, box);
    const PictureRows rows = cloudRowsFor(box[1], box[1] + box[3], h, smallH);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, rows.first, smallW, rows.count);
    glViewport(0, 0, smallW, smallH);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, batch.indices);
    glBindTexture(GL_TEXTURE_2D, pictures.cloudTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, 0, rows.first, smallW, rows.count);
    glViewport(0, 0, w, h);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!clipped) glDisable(GL_SCISSOR_TEST);

    // Stretched over the window in clip coordinates, opaque; at eye depth 0 the fog leaves it.
    static const float corners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    static const float coords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    glDisable(GL_BLEND);
    glDisableClientState(GL_COLOR_ARRAY);
    // The picture as it is: white times the texel would give the same, at more cost per pixel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_QUADS, 0, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);

    glBindTexture(GL_TEXTURE_2D, atlasB);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batch.positions);
    glTexCoordPointer(2, GL_FLOAT, 0, batch.texCoords);
}

}  // namespace

void drawTunnelLayer() {
    const float tau = show.showClock - show.tunnelStartClock;
    const float travel = 4.0f * tau;
    FieldMotion m;
    turnOf(4.0f * tau, &m.rollCos, &m.rollSin);
    m.driftX = 8.0f * std::cos(tau / 8.0f);
    m.driftY = 8.0f * std::sin(tau / 4.0f);

    if (show.textured) glBindTexture(GL_TEXTURE_2D, atlasB);
    // Every colour has alpha 1 and atlas B none: purely additive, so overlap order is free.
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);

    // Untextured (wireframe), every sprite shows as its full quad's outline.
    const bool cut = show.textured;
    auto outlineOf = [cut](int32_t picture) -> SpriteOutline {
        return cut ? spriteOutline(picture) : spriteQuadOutline(picture);
    };
    const SpriteOutline blueStar = spriteQuadOutline(PICTURE_BLUE_STAR);
    const SpriteOutline greenStar = spriteQuadOutline(PICTURE_GREEN_STAR);
    const SpriteOutline redFlare = outlineOf(PICTURE_RED_FLARE);
    const SpriteOutline whiteGlow = outlineOf(PICTURE_WHITE_GLOW);
    const SpriteOutline clouds[2] = {outlineOf(PICTURE_CLOUD_1), outlineOf(PICTURE_CLOUD_2)};
    const float white[3] = {1.0f, 1.0f, 1.0f};

    batch.vertexCount = 0;
    batch.indexCount = 0;
    // Every sprite advances (and wraps) whether or not it is drawn.
    for (int32_t i = 0; i < firstRedFlare; ++i) {
        const float z = advanceSprite(i, travel);
        if (canLight(z))
            addSprite(m, i, 1.0f, z, i < firstGreenStar ? blueStar : greenStar, 1.0f, 1.0f, 0.0f, white,
                      true);
    }
    const int32_t starVertices = batch.vertexCount;
    for (int32_t j = 0; j < cloudCount; ++j) {
        const int32_t i = firstCloud + j;
        const float z = advanceSprite(i, travel);
        if (!canLight(z)) continue;
        float rgb[3];
        cloudColour(j, z, travel, rgb);
        // Clouds keep closer to the axis and each is turned its own way, so no two look alike.
        float turnCos, turnSin;
        turnOf(11.25f * static_cast<float>(j), &turnCos, &turnSin);
        addSprite(m, i, 0.75f, z, clouds[j % 2], 80.0f, turnCos, turnSin, rgb, !cut);
    }
    const int32_t cloudIndices = batch.indexCount;
    for (int32_t i = firstRedFlare; i < firstCloud; ++i) {
        const float z = advanceSprite(i, travel);
        const float b = spriteFade(z);
        const float grey[3] = {b, b, b};
        if (canLight(z) && b > 0.0f) addSprite(m, i, 1.0f, z, redFlare, 8.0f, 1.0f, 0.0f, grey, !cut);
    }
    for (int32_t i = firstWhiteGlow; i < spriteCapacity; ++i) {
        const float z = advanceSprite(i, travel);
        const float b = spriteFade(z);
        const float grey[3] = {b, b, b};
        // A negative seed mirrors the glow in both axes: the same halo turned half a turn.
        const float s = 0.5f * show.sprites.spriteSizeSeed[i];
        if (canLight(z) && b > 0.0f) addSprite(m, i, 1.0f, z, whiteGlow, s, 1.0f, 0.0f, grey, !cut);
    }

    glLoadIdentity();
    const GLboolean fogOn = glIsEnabled(GL_FOG);
    glDisable(GL_FOG);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batch.positions);
    glTexCoordPointer(2, GL_FLOAT, 0, batch.texCoords);
    glColorPointer(3, GL_FLOAT, 0, batch.colours);
    const int32_t divisor = cloudPictureDivisor(show.windowHeight);
    if (cut && divisor > 1) {
        // The clouds first: their picture replaces the cleared window; the rest adds to it.
        drawCloudsReduced(cloudIndices, divisor);
        glDrawArrays(GL_QUADS, 0, starVertices);
        glDrawElements(GL_TRIANGLES, batch.indexCount - cloudIndices, GL_UNSIGNED_SHORT,
                       batch.indices + cloudIndices);
    } else if (cut) {
        glDrawArrays(GL_QUADS, 0, starVertices);
        glDrawElements(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_SHORT, batch.indices);
    } else {
        glDrawArrays(GL_QUADS, 0, batch.vertexCount);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    if (fogOn) glEnable(GL_FOG);
}
