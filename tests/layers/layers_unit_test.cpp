// The computation behind the boot screen and the star tunnel: the boot text's shape, the
// tunnel's random seeding, the wrap of sprites that pass the viewer, and the fades and tints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "shell/helpers.h"
#include "show/boot.h"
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
    randomState = 0xD000D49D;
    seedTunnel();
    EXPECT_FLOAT_EQ(sprites.spriteX[0], 30.64f);
    EXPECT_FLOAT_EQ(sprites.spriteY[0], -3.23f);
    EXPECT_FLOAT_EQ(sprites.spriteZ[0], -148.64f);
}

TEST(TunnelSeeding, PlacesEveryClassInItsRange) {
    randomState = 0xD000D49D;
    seedTunnel();
    float smallestSeed = 0.0f;
    for (int32_t i = 0; i < spriteCapacity; ++i) {
        EXPECT_GT(sprites.spriteX[i], -32.0f);
        EXPECT_LT(sprites.spriteX[i], 32.0f);
        EXPECT_GT(sprites.spriteY[i], -32.0f);
        EXPECT_LT(sprites.spriteY[i], 32.0f);
        EXPECT_GT(sprites.spriteSizeSeed[i], -23.75f);
        EXPECT_LT(sprites.spriteSizeSeed[i], 24.25f);
        smallestSeed = std::fmin(smallestSeed, sprites.spriteSizeSeed[i]);
        const bool cloud = i >= firstCloud && i < firstWhiteGlow;
        // Clouds start nearer than the rest, all of it beyond the fog's end at 32.
        EXPECT_GT(sprites.spriteZ[i], cloud ? -96.0f : -160.0f) << i;
        EXPECT_LE(sprites.spriteZ[i], cloud ? -32.0f : -96.0f) << i;
    }
    // Remainders keep the sign of the value: the field spreads on both sides of the axis.
    EXPECT_LT(smallestSeed, -10.0f);
    EXPECT_EQ(firstWhiteGlow, 816);
}

TEST(TunnelSeeding, ASecondSeedingGivesAFreshField) {
    randomState = 0xD000D49D;
    seedTunnel();
    const SpriteField first = sprites;
    seedTunnel();
    int32_t same = 0;
    for (int32_t i = 0; i < spriteCapacity; ++i) same += sprites.spriteX[i] == first.spriteX[i];
    EXPECT_LT(same, 16);
}

TEST(TunnelWrap, SpritePassingTheViewerMovesOneDepthBack) {
    sprites.spriteX[5] = 1.5f;
    sprites.spriteSizeSeed[5] = 2.0f;
    sprites.spriteZ[5] = -10.0f;
    // At the viewer's plane it has not passed yet.
    EXPECT_FLOAT_EQ(advanceSprite(5, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(sprites.spriteZ[5], -10.0f);
    // Just past: drawn once more at the old depth, behind the viewer, then 32 units farther.
    EXPECT_FLOAT_EQ(advanceSprite(5, 10.5f), 0.5f);
    EXPECT_FLOAT_EQ(sprites.spriteZ[5], -42.0f);
    EXPECT_FLOAT_EQ(advanceSprite(5, 10.5f), -31.5f);
    EXPECT_FLOAT_EQ(advanceSprite(5, 11.0f), -31.0f);
    EXPECT_FLOAT_EQ(sprites.spriteX[5], 1.5f);
    EXPECT_FLOAT_EQ(sprites.spriteSizeSeed[5], 2.0f);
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

}  // namespace
