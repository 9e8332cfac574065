#include "show/tunnel.h"

#include <GL/gl.h>

#include <cmath>

#include "shell/gl_state.h"
#include "shell/helpers.h"
#include "show/show_state.h"

SpriteField sprites;

namespace {

constexpr float pi = 3.14159265358979f;
// Random spreads: lateral positions within +-D, sizes within +-0.75 D (in hundredths).
constexpr int32_t positionModulus = static_cast<int32_t>(tunnelDepth * 100.0f);
constexpr int32_t sizeModulus = static_cast<int32_t>(tunnelDepth * 75.0f);
// Flares, clouds and glows fade out over their last units before the viewer.
constexpr float fadeDepth = 4.0f;

// Every sprite is this quad, scaled per class; counter-clockwise, so front-facing.
constexpr float spriteQuad[8] = {-0.25f, -0.25f, 0.25f, -0.25f, 0.25f, 0.25f, -0.25f, 0.25f};

// Atlas B pictures in the sprite quad's corner order (t = 1 is the image's top row). Each
// pairs the first corner with the region's right edge: drawn mirrored, which the nearly
// symmetric pictures hide.
constexpr float blueStarTexCoords[8] = {0.125f, 0.875f, 0.0f, 0.875f, 0.0f, 1.0f, 0.125f, 1.0f};
constexpr float greenStarTexCoords[8] = {0.25f, 0.875f, 0.125f, 0.875f, 0.125f, 1.0f, 0.25f, 1.0f};
constexpr float redFlareTexCoords[8] = {0.25f, 0.5f, 0.0f, 0.5f, 0.0f, 0.75f, 0.25f, 0.75f};
constexpr float whiteGlowTexCoords[8] = {0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.75f, 0.5f, 0.75f};
constexpr float cloud1TexCoords[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f};
constexpr float cloud2TexCoords[8] = {1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};

// Remainder of the next random value in hundredths; its sign follows the value.
float randomHundredths(int32_t modulus) {
    return static_cast<float>(randomNext() % modulus) * 0.01f;
}

float clampColour(float v) {
    return v < 0.0f ? 0.0f : v;
}

// Roll the whole field about the line of sight, then place sprite i, its lateral position
// scaled by k, swayed by the drift.
void placeSprite(int32_t i, float k, float z, float roll, float driftX, float driftY) {
    glLoadIdentity();
    glRotatef(roll, 0.0f, 0.0f, 1.0f);
    glTranslatef(sprites.spriteX[i] * k + driftX, sprites.spriteY[i] * k + driftY, z);
}

}  // namespace

void seedTunnel() {
    // The order of the draws fixes the field for a given generator state.
    for (int32_t i = 0; i < spriteCapacity; ++i) {
        sprites.spriteX[i] = randomHundredths(positionModulus);
        sprites.spriteY[i] = randomHundredths(positionModulus);
        sprites.spriteZ[i] = -4.0f * tunnelDepth - randomHundredths(positionModulus);
        sprites.spriteSizeSeed[i] = randomHundredths(sizeModulus) + 0.25f;
    }
    // The clouds start nearer than everything else, so they arrive first.
    for (int32_t i = firstCloud; i < firstWhiteGlow; ++i) {
        sprites.spriteZ[i] = -2.0f * tunnelDepth - randomHundredths(positionModulus);
    }
}

float advanceSprite(int32_t i, float travel) {
    const float z = travel + sprites.spriteZ[i];
    if (z > 0.0f) sprites.spriteZ[i] -= tunnelDepth;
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

void drawTunnelLayer() {
    const float tau = show.showClock - show.tunnelStartClock;
    const float travel = 4.0f * tau;
    const float roll = 4.0f * tau;
    const float driftX = 8.0f * std::cos(tau / 8.0f);
    const float driftY = 8.0f * std::sin(tau / 4.0f);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (show.textured) glBindTexture(GL_TEXTURE_2D, atlasB);
    // Every colour has alpha 1 and atlas B none: purely additive, so overlap order is free.
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glVertexPointer(2, GL_FLOAT, 0, spriteQuad);

    glTexCoordPointer(2, GL_FLOAT, 0, blueStarTexCoords);
    for (int32_t i = 0; i < firstGreenStar; ++i) {
        placeSprite(i, 1.0f, advanceSprite(i, travel), roll, driftX, driftY);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    glTexCoordPointer(2, GL_FLOAT, 0, greenStarTexCoords);
    for (int32_t i = firstGreenStar; i < firstRedFlare; ++i) {
        placeSprite(i, 1.0f, advanceSprite(i, travel), roll, driftX, driftY);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    glTexCoordPointer(2, GL_FLOAT, 0, redFlareTexCoords);
    for (int32_t i = firstRedFlare; i < firstCloud; ++i) {
        const float z = advanceSprite(i, travel);
        placeSprite(i, 1.0f, z, roll, driftX, driftY);
        glScalef(8.0f, 8.0f, 1.0f);
        const float b = spriteFade(z);
        glColor3f(b, b, b);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    for (int32_t j = 0; j < cloudCount; ++j) {
        const int32_t i = firstCloud + j;
        const float z = advanceSprite(i, travel);
        // Clouds keep closer to the axis and each is turned its own way, so no two look alike.
        placeSprite(i, 0.75f, z, roll, driftX, driftY);
        glRotatef(11.25f * static_cast<float>(j), 0.0f, 0.0f, 1.0f);
        glScalef(80.0f, 80.0f, 1.0f);
        float rgb[3];
        cloudColour(j, z, travel, rgb);
        glColor3fv(rgb);
        glTexCoordPointer(2, GL_FLOAT, 0, j % 2 == 0 ? cloud1TexCoords : cloud2TexCoords);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    glTexCoordPointer(2, GL_FLOAT, 0, whiteGlowTexCoords);
    for (int32_t i = firstWhiteGlow; i < spriteCapacity; ++i) {
        const float z = advanceSprite(i, travel);
        placeSprite(i, 1.0f, z, roll, driftX, driftY);
        // A negative seed mirrors the glow in both axes: the same halo turned half a turn.
        const float s = 0.5f * sprites.spriteSizeSeed[i];
        glScalef(s, s, 1.0f);
        const float b = spriteFade(z);
        glColor3f(b, b, b);
        glDrawArrays(GL_QUADS, 0, 4);
    }
}
