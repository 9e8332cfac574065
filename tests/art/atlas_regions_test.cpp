// The committed atlases hold what the layers sample: each region where the intro reads it,
// and black everywhere else.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/art/bmp_file.h"

namespace {

using artgen::Image;
using artgen::Rgb;

// The only colour an unused texel or a glyph's background may have; countLit counts everything
// else as lit.
constexpr Rgb black = {0, 0, 0};
constexpr Rgb white = {255, 255, 255};

// A half-open rectangle of texels. Example: {192, 0, 64, 8} contains (255, 7) but neither (256, 7)
// nor (255, 8).
struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A failed read is recorded with EXPECT rather than ASSERT, so the test goes on with a
// default-constructed Image and its later checks fail instead.
Image load(const char* name) {
    Image image;
    std::string error;
    EXPECT_TRUE(arttest::readBmp(std::string(QV_SOURCE_DIR) + "/resources/" + name, image, error)) << error;
    return image;
}

// A function-local static, so the file is read once and shared by every test that asks for it.
const Image& atlasA() {
    static const Image image = load("atlas_a.bmp");
    return image;
}

const Image& atlasB() {
    static const Image image = load("atlas_b.bmp");
    return image;
}

// A 16 by 16 grid indexed by code, sixteen cells to a row. Example: code 65 gives {16, 64, 16,
// 16}. Codes 32 to 95 fill grid rows 2 to 5, y 32 to 95.
Rect bigCell(int code) {
    return {16 * (code % 16), 16 * (code / 16), 16, 16};
}
// An 8 by 8 grid starting at y=128. Code 32 gives {0, 144, 8, 8} and code 127 gives {120, 184, 8,
// 8}, so codes 32 to 127 fill {0, 144, 128, 48}.
Rect smallCell(int code) {
    return {8 * (code % 16), 128 + 8 * (code / 16), 8, 8};
}

// Colours must match exactly; a texel one step off black or white is not counted.
int countPixels(const Image& image, Rect r, Rgb colour) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) n += image.at(x, y) == colour;
    return n;
}

// Lit means any colour but black, grey and coloured texels included.
int countLit(const Image& image, Rect r) {
    return r.w * r.h - countPixels(image, r, black);
}

// Codes whose big-font cells hold glyphs: ! " ( ) * + , - . / 0-9 : < = > ? A-Z.
const std::set<int>& bigFontCodes() {
    // A lambda run once to fill the set. Codes 35 to 39, 59 and 64 are left out, so their cells
    // must stay black.
    static const std::set<int> codes = [] {
        std::set<int> s = {33, 34};
        for (int c = 40; c <= 58; ++c) s.insert(c);
        for (int c = 60; c <= 63; ++c) s.insert(c);
        for (int c = 65; c <= 90; ++c) s.insert(c);
        return s;
    }();
    return codes;
}

TEST(AtlasA, IsA256SquareBitmap) {
    EXPECT_EQ(atlasA().width, 256);
    EXPECT_EQ(atlasA().height, 256);
}

// Rows 254 and 255 alternate across x: black at even x, grey 128 at odd x.
TEST(AtlasA, ScanlineRowsAlternateBlackAndGrey128) {
    for (int y : {254, 255})
        for (int x = 0; x < 256; ++x)
            EXPECT_EQ(atlasA().at(x, y), (x % 2 ? Rgb{128, 128, 128} : black)) << "x " << x << " y " << y;
}

TEST(AtlasA, BigFontHoldsExactlyTheListedGlyphsInWhiteOnBlack) {
    // The 64 codes of grid rows 2 to 5. Code 32 is not in the set, so the space cell must be
    // empty.
    for (int code = 32; code < 96; ++code) {
        const Rect cell = bigCell(code);
        const int lit = countLit(atlasA(), cell);
        if (bigFontCodes().count(code)) {
            EXPECT_GT(countPixels(atlasA(), cell, white), 0) << "code " << code << " has no glyph";
            // Nearest filtering shows every texel: a glyph is white on black, nothing between.
            EXPECT_EQ(lit, countPixels(atlasA(), cell, white)) << "code " << code << " has grey texels";
        } else {
            EXPECT_EQ(lit, 0) << "code " << code << " should be empty";
        }
    }
}

// Code 32 must be empty and each of the 95 codes from 33 to 127 must hold white texels only; lit
// equal to whites rules out any other colour.
TEST(AtlasA, SmallFontHoldsEveryPrintableCodeInWhiteOnBlack) {
    EXPECT_EQ(countLit(atlasA(), smallCell(32)), 0) << "the space is empty";
    for (int code = 33; code < 128; ++code) {
        const Rect cell = smallCell(code);
        const int whites = countPixels(atlasA(), cell, white);
        EXPECT_GT(whites, 0) << "code " << code << " has no glyph";
        EXPECT_EQ(countLit(atlasA(), cell), whites) << "code " << code << " has grey texels";
    }
}

// Code 126's cell: the left seven columns must be all 56 white, and the eighth column black.
TEST(AtlasA, CursorIsASolidBlockSevenWideAndEightHigh) {
    const Rect cell = smallCell(126);
    EXPECT_EQ(countPixels(atlasA(), {cell.x, cell.y, 7, 8}, white), 7 * 8);
    EXPECT_EQ(countLit(atlasA(), {cell.x + 7, cell.y, 1, 8}), 0);
}

// Of the cell's 64 texels, more than 16 and fewer than 48 are white: between a quarter and three
// quarters.
TEST(AtlasA, HatchedBlockIsNeitherEmptyNorSolid) {
    const int whites = countPixels(atlasA(), smallCell(127), white);
    EXPECT_GT(whites, 16);
    EXPECT_LT(whites, 48);
}

TEST(AtlasA, TitleLabelIsDarkLetteringOnAWhiteStrip) {
    const Rect label = {192, 0, 64, 8};
    // Its first and last rows are the white ground the boot screen saturates to white.
    EXPECT_EQ(countPixels(atlasA(), {192, 0, 64, 1}, white), 64);
    EXPECT_EQ(countPixels(atlasA(), {192, 7, 64, 1}, white), 64);
    const int dark = countPixels(atlasA(), label, black);
    // Of the strip's 512 texels, over 64 must be black, and white must still outnumber black.
    EXPECT_GT(dark, 64) << "too little lettering";
    EXPECT_GT(countPixels(atlasA(), label, white), dark) << "the ground should outweigh the letters";
}

TEST(AtlasA, EmblemAndLogoAreDrawnInColour) {
    struct Case {
        const char* name;
        Rect area;
        int minimumLit;
    };
    // The warm count must exceed an eighth of minimumLit: more than 16 for the emblem and 500 for
    // the logo.
    for (const Case& c : {Case{"emblem", {0, 0, 16, 16}, 128}, Case{"logo", {0, 198, 256, 56}, 4000}}) {
        EXPECT_GT(countLit(atlasA(), c.area), c.minimumLit) << c.name;
        int coloured = 0;
        for (int y = c.area.y; y < c.area.y + c.area.h; ++y)
            for (int x = c.area.x; x < c.area.x + c.area.w; ++x) {
                const Rgb p = atlasA().at(x, y);
                // Red must exceed blue by more than 64: {200, 150, 100} counts, {120, 120, 100}
                // does not.
                coloured += p.r > p.b + 64;  // gold, flame
            }
        EXPECT_GT(coloured, c.minimumLit / 8) << c.name << " lacks its warm colours";
    }
}

// The list matches the areas the other tests check. ASSERT ends the test at the first stray texel,
// so one fault reports once rather than for every texel.
TEST(AtlasA, EverythingOutsideTheRegionsIsBlack) {
    const Rect regions[] = {
        {0, 0, 16, 16},     // emblem
        {192, 0, 64, 8},    // title label
        {0, 32, 256, 64},   // big font, grid rows 2 to 5
        {0, 144, 128, 48},  // small font, codes 32 to 127
        {0, 198, 256, 56},  // logo
        {0, 254, 256, 2},   // scanline pattern
    };
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            bool listed = false;
            for (const Rect& r : regions) listed = listed || r.contains(x, y);
            if (!listed) {
                ASSERT_EQ(atlasA().at(x, y), black) << "x " << x << " y " << y;
            }
        }
}

// Atlas B's pictures, where the tunnel's texture tables address them.
struct Sprite {
    const char* name;
    Rect area;
    // The tint chooses which channel-sum test SpritesHaveTheirColours applies.
    enum Tint { blue, green, red, pink, grey } tint;
};

// The areas do not overlap, and rows 32 to 63 as well as x 64 to 255 above y=64 lie outside every
// sprite, so they must be black.
const Sprite sprites[] = {
    {"glow 1, blue-white star", {0, 0, 32, 32}, Sprite::blue},
    {"glow 2, green star", {32, 0, 32, 32}, Sprite::green},
    {"glow 3, orange-red flare", {0, 64, 64, 64}, Sprite::red},
    {"glow 4, pale-pink halo", {64, 64, 64, 64}, Sprite::pink},
    {"cloud 1", {0, 128, 128, 128}, Sprite::grey},
    {"cloud 2", {128, 128, 128, 128}, Sprite::grey},
};

TEST(AtlasB, EverythingOutsideTheSpritesIsBlack) {
    EXPECT_EQ(atlasB().width, 256);
    EXPECT_EQ(atlasB().height, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            bool listed = false;
            for (const Sprite& s : sprites) listed = listed || s.area.contains(x, y);
            if (!listed) {
                ASSERT_EQ(atlasB().at(x, y), black) << "x " << x << " y " << y;
            }
        }
}

TEST(AtlasB, EachSpriteIsBrightInsideAndBlackAlongItsBorder) {
    for (const Sprite& s : sprites) {
        const Rect a = s.area;
        // Linear filtering blends the outer texels over the quad's edge: a lit border would
        // draw the sprite's square. Two texels of black keep it invisible.
        const Rect inner = {a.x + 2, a.y + 2, a.w - 4, a.h - 4};
        int litBorder = 0, peak = 0;
        for (int y = a.y; y < a.y + a.h; ++y)
            for (int x = a.x; x < a.x + a.w; ++x) {
                const Rgb p = atlasB().at(x, y);
                if (!inner.contains(x, y)) litBorder += !(p == black);
                // The brightest single channel anywhere in the area; it must reach 160.
                peak = std::max({peak, int{p.r}, int{p.g}, int{p.b}});
            }
        EXPECT_EQ(litBorder, 0) << s.name;
        EXPECT_GE(peak, 160) << s.name << " is too dim";
    }
}

TEST(AtlasB, SpritesHaveTheirColours) {
    for (const Sprite& s : sprites) {
        // Channel sums over the whole area, border included; the black border adds nothing.
        long r = 0, g = 0, b = 0;
        for (int y = s.area.y; y < s.area.y + s.area.h; ++y)
            for (int x = s.area.x; x < s.area.x + s.area.w; ++x) {
                const Rgb p = atlasB().at(x, y);
                r += p.r, g += p.g, b += p.b;
            }
        switch (s.tint) {
            case Sprite::blue:
                EXPECT_GT(b, r) << s.name;
                break;
            case Sprite::green:
                EXPECT_GT(g, r + b / 2) << s.name;
                break;
            case Sprite::red:
                EXPECT_GT(r, 2 * b) << s.name;
                break;
            case Sprite::pink:
                EXPECT_GT(r, g) << s.name;
                EXPECT_GT(b, g / 2) << s.name;
                break;
            case Sprite::grey:
                // The sums over the area must be equal, not each texel's channels.
                EXPECT_TRUE(r == g && g == b) << s.name;
                break;
        }
    }
}

TEST(Icon, IsA32SquareBitmapWithAPicture) {
    Image icon = load("icon.bmp");
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    // More than 400 of its 1024 pixels must be lit.
    EXPECT_GT(countLit(icon, {0, 0, 32, 32}), 400);
}

// The Windows icon and its PNG copies: the emblem of atlas A (16 x 16 at the top left), whole
// texels at 16, 32, 48 and 256 pixels, every pixel shown; the 32-pixel one is icon.bmp.
TEST(Icon, HoldsTheEmblemAtEverySizeAndItsCopiesMatch) {
    const std::string dir = std::string(QV_SOURCE_DIR) + "/resources/";
    std::vector<arttest::IconImage> images;
    std::string error;
    ASSERT_TRUE(arttest::decodeIco(arttest::readBytes(dir + "icon.ico"), images, error)) << error;
    // The four pictures must come in the order of `sizes`.
    ASSERT_EQ(images.size(), 4u);
    const int sizes[] = {16, 32, 48, 256};
    for (size_t i = 0; i < images.size(); ++i) {
        // scale maps each icon pixel back to an emblem texel: at size 48, scale is 3 and pixel
        // (47, 47) reads texel (15, 15).
        const int size = sizes[i], scale = size / 16;
        const arttest::IconImage& image = images[i];
        ASSERT_EQ(image.width, size);
        ASSERT_EQ(image.height, size);
        // Only the 256-pixel picture is a PNG; the smaller three are bitmaps.
        EXPECT_EQ(image.png, size == 256) << size << ": a PNG only at 256 pixels";
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                wrong += !(image.pixels.at(x, y) == atlasA().at(x / scale, y / scale));
        EXPECT_EQ(wrong, 0) << size << " pixels: not the emblem";
        Image copy;
        ASSERT_TRUE(arttest::decodePng(arttest::readBytes(dir + "icon_" + std::to_string(size) + ".png"),
                                       copy, error))
            << size << ": " << error;
        // Each PNG copy must match the icon's own decoded picture exactly, not just the emblem.
        EXPECT_TRUE(copy.width == size && copy.height == size && copy.pixels == image.pixels.pixels)
            << "icon_" << size << ".png is not the icon's picture";
    }
    // images[1] is the 32-pixel picture, which must equal icon.bmp.
    EXPECT_TRUE(images[1].pixels.pixels == load("icon.bmp").pixels);
}

}  // namespace
