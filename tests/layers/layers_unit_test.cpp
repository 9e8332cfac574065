// The computation behind the boot screen and the star tunnel: the boot text's shape, the
// tunnel's random seeding, the wrap of sprites that pass the viewer, the fades and tints, and
// the outlines that cut the sprites to the lit part of their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "show/boot.h"
#include "show/helpers.h"
#include "show/show_state.h"
#include "show/tunnel.h"

namespace {

std::vector<std::string> bootLines() {
    std::vector<std::string> lines;
    const std::string textString(bootText);
    size_t start = 1;
    while (true) {
        const size_t end = textString.find('\r', start);
        lines.push_back(textString.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(BootText, HasItsFixedSizeAndLineLengths) {
    ASSERT_EQ(std::strlen(bootText), 367u);
    ASSERT_EQ(bootText[0], '\r');
    const std::vector<std::string> lines = bootLines();
    const size_t lengths[13] = {37, 20, 11, 0, 39, 44, 44, 43, 42, 44, 0, 29, 1};
    ASSERT_EQ(lines.size(), 13u);
    for (size_t k = 0; k < 13; ++k) EXPECT_EQ(lines[k].size(), lengths[k]) << "line " << k;
}

TEST(BootText, NamesTheMakerAndEndsWithTheLoadingLineAndCursorCell) {
    const std::vector<std::string> lines = bootLines();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Copyright ^ 1986 Vexitron Systems Inc");
    EXPECT_EQ(lines[1], "All Rights Reserved.");
    EXPECT_EQ(lines[2], "Release 4.1");
    EXPECT_EQ(lines[11], "Loading & decrunching data...");
    EXPECT_EQ(lines[12], "@");
    // The logo is line art only, and every line of it draws something.
    for (size_t k = 4; k <= 9; ++k) {
        EXPECT_EQ(lines[k].find_first_not_of("/\\_()= "), std::string::npos) << "line " << k;
        EXPECT_NE(lines[k].find_first_not_of(' '), std::string::npos) << "line " << k;
    }
}

TEST(TunnelSeeding, TakesSignedRemaindersInTheFixedOrder) {
    // The generator's first values from its initial state are 0x5DED9A78, 0xA04D823D (negative
    // as a signed value) and 0x4FC02510: sprite 0's x, y and base depth.
    resetShow();
    seedTunnel();
    EXPECT_FLOAT_EQ(show.sprites.spriteX[0], 30.64f);
    EXPECT_FLOAT_EQ(show.sprites.spriteY[0], -3.23f);
    EXPECT_FLOAT_EQ(show.sprites.spriteZ[0], -148.64f);
}

TEST(TunnelSeeding, PlacesEveryClassInItsRange) {
    resetShow();
    seedTunnel();
    float smallestSeed = 0.0f;
    for (int32_t i = 0; i < spriteCapacity; ++i) {
        EXPECT_GT(show.sprites.spriteX[i], -32.0f);
        EXPECT_LT(show.sprites.spriteX[i], 32.0f);
        EXPECT_GT(show.sprites.spriteY[i], -32.0f);
        EXPECT_LT(show.sprites.spriteY[i], 32.0f);
        EXPECT_GT(show.sprites.spriteSizeSeed[i], -23.75f);
        EXPECT_LT(show.sprites.spriteSizeSeed[i], 24.25f);
        smallestSeed = std::fmin(smallestSeed, show.sprites.spriteSizeSeed[i]);
        const bool cloud = i >= firstCloud && i < firstWhiteGlow;
        // Clouds start nearer than the rest, all of it beyond the fog's end at 32.
        EXPECT_GT(show.sprites.spriteZ[i], cloud ? -96.0f : -160.0f) << i;
        EXPECT_LE(show.sprites.spriteZ[i], cloud ? -32.0f : -96.0f) << i;
    }
    // Remainders keep the sign of the value: the field spreads on both sides of the axis.
    EXPECT_LT(smallestSeed, -10.0f);
    EXPECT_EQ(firstWhiteGlow, 816);
}

TEST(TunnelSeeding, ASecondSeedingGivesAFreshField) {
    resetShow();
    seedTunnel();
    const SpriteField first = show.sprites;
    seedTunnel();
    int32_t same = 0;
    for (int32_t i = 0; i < spriteCapacity; ++i) same += show.sprites.spriteX[i] == first.spriteX[i];
    EXPECT_LT(same, 16);
}

TEST(TunnelWrap, SpritePassingTheViewerMovesOneDepthBack) {
    show.sprites.spriteX[5] = 1.5f;
    show.sprites.spriteSizeSeed[5] = 2.0f;
    show.sprites.spriteZ[5] = -10.0f;
    // At the viewer's plane it has not passed yet.
    EXPECT_FLOAT_EQ(advanceSprite(5, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(show.sprites.spriteZ[5], -10.0f);
    // Just past: drawn once more at the old depth, behind the viewer, then 32 units farther.
    EXPECT_FLOAT_EQ(advanceSprite(5, 10.5f), 0.5f);
    EXPECT_FLOAT_EQ(show.sprites.spriteZ[5], -42.0f);
    EXPECT_FLOAT_EQ(advanceSprite(5, 10.5f), -31.5f);
    EXPECT_FLOAT_EQ(advanceSprite(5, 11.0f), -31.0f);
    EXPECT_FLOAT_EQ(show.sprites.spriteX[5], 1.5f);
    EXPECT_FLOAT_EQ(show.sprites.spriteSizeSeed[5], 2.0f);
}

TEST(TunnelFades, FlaresAndGlowsFadeOverTheLastFourUnits) {
    const struct {
        float z, grey;
    } cases[] = {{-100.0f, 1.0f}, {-4.0f, 1.0f}, {-3.0f, 0.75f}, {-1.0f, 0.25f}, {0.0f, 0.0f}, {0.5f, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(spriteFade(c.z), c.grey) << "z " << c.z;
}

TEST(TunnelFades, CloudsAreTintedByPhaseAndFadeFromThirtyPercent) {
    const struct {
        int32_t j;
        float z, travel, r, g, b;
    } cases[] = {
        // Tint angle 0: blue ahead of red.
        {0, -20.0f, 0.0f, 0.3f - 0.1125f, 0.3f + 0.0421875f, 0.3f + 0.1125f},
        // A quarter turn (cloud 2): no tint, plain grey.
        {2, -20.0f, 0.0f, 0.3f, 0.3f, 0.3f},
        // Half a turn (cloud 4, or cloud 0 after travel 40 pi): red ahead of blue.
        {4, -20.0f, 0.0f, 0.3f + 0.1125f, 0.3f - 0.0421875f, 0.3f - 0.1125f},
        {0, -20.0f, 40.0f * 3.14159265f, 0.3f + 0.1125f, 0.3f - 0.0421875f, 0.3f - 0.1125f},
        // Two units before the viewer: half of the 0.3 grey; gone at the viewer.
        {2, -2.0f, 0.0f, 0.15f, 0.15f, 0.15f},
        {0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float rgb[3];
        cloudColour(c.j, c.z, c.travel, rgb);
        EXPECT_NEAR(rgb[0], c.r, 1e-5f) << "cloud " << c.j << " z " << c.z;
        EXPECT_NEAR(rgb[1], c.g, 1e-5f) << "cloud " << c.j << " z " << c.z;
        EXPECT_NEAR(rgb[2], c.b, 1e-5f) << "cloud " << c.j << " z " << c.z;
    }
}

// ---- Sprite outlines ----

// A 256 x 256 atlas, rows from t = 0 up, three bytes a texel, black but for what a test lights.
struct FakeAtlas {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(256 * 256 * 3, 0);
    void light(int i, int j) { rgb[3 * (j * 256 + i) + 1] = 200; }
};

// Whether (s, t) lies inside the outline (convex, counter-clockwise in x, y; the winding in
// s, t follows the picture's mirroring, so either sign counts as long as it is the same).
bool insideOutline(const SpriteOutline& outline, float s, float t) {
    int sign = 0;
    for (int32_t p = 0; p < outline.count; ++p) {
        const int32_t q = (p + 1) % outline.count;
        const float cross = (outline.s[q] - outline.s[p]) * (t - outline.t[p]) -
                            (outline.t[q] - outline.t[p]) * (s - outline.s[p]);
        if (std::fabs(cross) < 1e-9f) continue;
        const int side = cross > 0.0f ? 1 : -1;
        if (sign != 0 && side != sign) return false;
        sign = side;
    }
    return true;
}

float signedArea(const SpriteOutline& outline) {
    float area = 0.0f;
    for (int32_t p = 0; p < outline.count; ++p) {
        const int32_t q = (p + 1) % outline.count;
        area += outline.x[p] * outline.y[q] - outline.x[q] * outline.y[p];
    }
    return 0.5f * area;
}

TEST(SpriteOutlines, CoverEveryPixelThatLinearFilteringLightsAndCutTheBlackCorners) {
    // Cloud 1 (texels 0..127 along s and t): a lit disc of radius 50 about (64, 64). The red
    // flare (0..63 along s, 128..191 along t): a single lit texel in its corner.
    FakeAtlas atlas;
    std::vector<std::pair<int, int>> lit;
    for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 128; ++i)
            if ((i - 64) * (i - 64) + (j - 64) * (j - 64) <= 50 * 50) {
                atlas.light(i, j);
                lit.push_back({i, j});
            }
    atlas.light(0, 191);
    fitSpriteOutlines(atlas.rgb.data(), 256, 256);

    const SpriteOutline& cloud = spriteOutline(PICTURE_CLOUD_1);
    ASSERT_GE(cloud.count, 3);
    ASSERT_LE(cloud.count, maxOutlinePoints);
    // Linear filtering reads a lit texel from anywhere less than a texel away on both axes.
    for (const auto& [i, j] : lit)
        for (const float du : {-0.99f, 0.0f, 0.99f})
            for (const float dv : {-0.99f, 0.0f, 0.99f}) {
                const float s = (i + 0.5f + du) / 256.0f, t = (j + 0.5f + dv) / 256.0f;
                ASSERT_TRUE(insideOutline(cloud, s, t)) << "texel " << i << ", " << j;
            }
    // The black corners of the region are cut away: the disc's octagon is well under the square.
    EXPECT_FALSE(insideOutline(cloud, 4.0f / 256.0f, 4.0f / 256.0f));
    EXPECT_FALSE(insideOutline(cloud, 124.0f / 256.0f, 124.0f / 256.0f));
    EXPECT_LT(std::fabs(signedArea(cloud)), 0.75f * 0.5f * 0.5f);
    // Every point keeps the quad's mapping from its corner units to the atlas (cloud 1: x from
    // -0.25 to 0.25 runs s from 0.5 down to 0, y runs t from 0 up to 0.5), and the winding stays
    // counter-clockwise so that culling keeps the sprite.
    for (int32_t p = 0; p < cloud.count; ++p) {
        EXPECT_NEAR(cloud.s[p], 0.5f - (cloud.x[p] + 0.25f), 1e-6f);
        EXPECT_NEAR(cloud.t[p], cloud.y[p] + 0.25f, 1e-6f);
    }
    EXPECT_GT(signedArea(cloud), 0.0f);

    // A lit texel in a corner keeps that corner of the flare.
    const SpriteOutline& flare = spriteOutline(PICTURE_RED_FLARE);
    ASSERT_GE(flare.count, 3);
    EXPECT_TRUE(insideOutline(flare, 0.5f / 256.0f, 191.5f / 256.0f));
    EXPECT_TRUE(insideOutline(flare, 0.01f / 256.0f, 191.99f / 256.0f));
    EXPECT_FALSE(insideOutline(flare, 40.0f / 256.0f, 140.0f / 256.0f));
    EXPECT_GT(signedArea(flare), 0.0f);

    // An all-black picture adds nothing anywhere: nothing of it is drawn.
    EXPECT_EQ(spriteOutline(PICTURE_BLUE_STAR).count, 0);
}

TEST(SpriteOutlines, WithoutAnAtlasEverySpriteIsItsFullQuad) {
    fitSpriteOutlines(nullptr, 0, 0);
    for (int32_t picture = 0; picture < PICTURE_COUNT; ++picture) {
        const SpriteOutline& outline = spriteOutline(picture);
        const SpriteOutline quad = spriteQuadOutline(picture);
        ASSERT_EQ(outline.count, 4) << picture;
        EXPECT_EQ(0, std::memcmp(&outline, &quad, sizeof quad)) << picture;
        EXPECT_FLOAT_EQ(signedArea(outline), 0.25f) << picture;
    }
    // The quads carry the pictures' regions: cloud 2 is the right half of the atlas's lower half.
    const SpriteOutline cloud2 = spriteQuadOutline(PICTURE_CLOUD_2);
    const float corners[8] = {1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};
    for (int32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(cloud2.s[p], corners[2 * p]);
        EXPECT_EQ(cloud2.t[p], corners[2 * p + 1]);
    }
}

}  // namespace

TEST(CloudRows, HoldEveryRowTheStretchReadsAndLittleMore) {
    // Window rows from the bottom: whole windows, the band between the letterbox's bars at
    // u = 4 and u = 3, odd heights (at half and at quarter size), bands touching either
    // edge, one row, no rows.
    const struct {
        int32_t height, first, end;
    } cases[] = {{1080, 0, 1080}, {1080, 88, 848}, {960, 66, 792},    {961, 66, 793},
                 {820, 0, 300},   {820, 500, 820}, {1080, 540, 541},  {1080, 500, 500},
                 {1083, 89, 851}, {1083, 0, 1083}, {1440, 118, 1131}, {819, 0, 819}};
    for (const auto& c : cases) {
        // The picture at the size the window's height gets.
        const int32_t divisor = cloudPictureDivisor(c.height);
        const int32_t picture = (c.height + divisor - 1) / divisor;
        const PictureRows rows = cloudRowsFor(c.first, c.end, c.height, picture);
        const std::string where = std::to_string(c.height) + " rows, band " + std::to_string(c.first) + ".." +
                                  std::to_string(c.end);
        if (c.end == c.first) {
            EXPECT_EQ(rows.count, 0) << where;
            continue;
        }
        EXPECT_GE(rows.first, 0) << where;
        EXPECT_LE(rows.first + rows.count, picture) << where;
        int32_t lowest = picture, highest = -1;
        for (int32_t y = c.first; y < c.end; ++y) {
            // Linear filtering between the two rows around the sample point, clamped to the edge.
            const double at = (y + 0.5) * picture / c.height - 0.5;
            const int32_t below = std::max(0, static_cast<int32_t>(std::floor(at)));
            const int32_t above = std::min(picture - 1, static_cast<int32_t>(std::floor(at)) + 1);
            lowest = std::min(lowest, below);
            highest = std::max(highest, above);
            ASSERT_GE(below, rows.first) << where << ", window row " << y;
            ASSERT_LT(above, rows.first + rows.count) << where << ", window row " << y;
        }
        // The spare rows stay few: the point is to draw less than the whole picture.
        EXPECT_LE(rows.count, highest - lowest + 1 + 2) << where;
    }
}
