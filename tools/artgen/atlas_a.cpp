// Atlas A: fonts, emblem, title label, logo and scanline pattern; and the icon.
#include <map>

#include "tools/artgen/artwork.h"
#include "tools/artgen/grid.h"
#include "tools/artgen/sources.h"

namespace artgen {

namespace {

constexpr Rgb white = {255, 255, 255};
constexpr Rgb black = {0, 0, 0};

// Only '#' cells are written, in white; every other character leaves the atlas pixel as it was, so
// the black background shows through and neighbouring cells are untouched.
void drawGlyph(Image& atlas, const Grid& glyph, int x, int y) {
    for (size_t row = 0; row < glyph.size(); ++row)
        for (size_t col = 0; col < glyph[row].size(); ++col)
            if (glyph[row][col] == '#')
                atlas.at(x + static_cast<int>(col), y + static_cast<int>(row)) = white;
}

// Code c goes to (cell (c mod 16), top + cell (c div 16)). For the big font 'A' (65) lands at (16,
// 64) and codes 32 to 95 fill rows 2 to 5; for the small font 'A' lands at (8, 160). Codes outside
// firstCode..lastCode fail, so no glyph can spill over the emblem, label or logo.
bool drawFont(Image& atlas, const char* source, int cell, int firstCode, int lastCode, int top,
              std::string& error) {
    std::map<int, Grid> glyphs;
    if (!readGlyphs(source, cell, cell, glyphs, error)) return false;
    for (const auto& [code, glyph] : glyphs) {
        if (code < firstCode || code > lastCode) {
            error = "glyph " + std::to_string(code) + " lies outside codes " + std::to_string(firstCode) +
                    ".." + std::to_string(lastCode);
            return false;
        }
        drawGlyph(atlas, glyph, cell * (code % 16), top + cell * (code / 16));
    }
    return true;
}

// Each of the 16 x 16 picture characters becomes a scale x scale block of its palette colour; if
// the palette lists a key twice, the last entry wins. Scale 1 gives the atlas emblem, scale 16 the
// 256-pixel icon.
bool drawEmblem(Image& image, int x, int y, int scale, std::string& error) {
    Grid picture;
    if (!readPicture(emblemPicture, 16, 16, picture, error)) return false;
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            const char key = picture[row][col];
            const PaletteKey* entry = nullptr;
            for (const PaletteKey& candidate : emblemPalette)
                if (candidate.key == key) entry = &candidate;
            if (!entry) {
                error = std::string("emblem uses '") + key + "', which its palette lacks";
                return false;
            }
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.at(x + col * scale + dx, y + row * scale + dy) = entry->colour;
        }
    }
    return true;
}

bool drawLabel(Image& atlas, std::string& error) {
    Grid picture;
    if (!readPicture(labelPicture, 64, 8, picture, error)) return false;
    // Fills the whole 64 x 8 block at (192, 0), black for '#' and white for every other character.
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 64; ++col)
            atlas.at(192 + col, row) = picture[row][col] == '#' ? black : white;
    return true;
}

}  // namespace

bool buildAtlasA(Image& atlas, std::string& error) {
    atlas = Image(atlasSize, atlasSize);
    // The emblem (16 rows) and label (8 rows) end above y 32, where row 2 of the big font begins,
    // and the 56-row logo at y 198 ends at row 253, just above the two scanline rows, so no step
    // overwrites another.
    if (!drawEmblem(atlas, 0, 0, 1, error) || !drawLabel(atlas, error)) return false;
    if (!drawFont(atlas, bigFontSource, 16, 32, 95, 0, error)) return false;
    if (!drawFont(atlas, smallFontSource, 8, 32, 127, 128, error)) return false;
    Image logo;
    if (!buildLogo(logo, error)) return false;
    atlas.paste(logo, 0, 198);
    // The screen filter samples the bottom row: black on even x, grey 128 on odd x. The row
    // above repeats it so that a sample that strays by a row still reads the same pattern.
    for (int y = 254; y < 256; ++y)
        for (int x = 1; x < atlasSize; x += 2) atlas.at(x, y) = {128, 128, 128};
    return true;
}

bool buildIcon(Image& icon, int size, std::string& error) {
    // The scale is size / 16, so 16 gives one pixel a texel and 256 gives sixteen; 40 or 272 fail
    // here.
    if (size < 16 || size > 256 || size % 16 != 0) {
        error = "an icon of " + std::to_string(size) + " pixels is no whole multiple of the emblem";
        return false;
    }
    icon = Image(size, size);
    return drawEmblem(icon, 0, 0, size / 16, error);
}

Image buildContactSheet(const Image& atlasA, const Image& atlasB, const Image& icon) {
    constexpr int scale = 2, margin = 16;
    const int side = atlasSize * scale;
    // With a 32-pixel icon the sheet is 3 x 16 + 2 x 512 = 1072 wide and 48 + 512 + 64 = 624 high.
    Image sheet(3 * margin + 2 * side, 3 * margin + side + icon.height * scale);
    for (Rgb& p : sheet.pixels) p = {44, 46, 56};
    // A one-pixel frame shows where each picture's black ends.
    auto frame = [&](int x, int y, int w, int h) {
        // The frame lies just outside the picture (i runs from -1 to w) and is drawn before the
        // pastes, which cover its inside.
        for (int i = -1; i <= w; ++i) sheet.at(x + i, y - 1) = sheet.at(x + i, y + h) = {110, 114, 130};
        for (int i = -1; i <= h; ++i) sheet.at(x - 1, y + i) = sheet.at(x + w, y + i) = {110, 114, 130};
    };
    frame(margin, margin, side, side);
    frame(2 * margin + side, margin, side, side);
    frame(margin, 2 * margin + side, icon.width * scale, icon.height * scale);
    sheet.paste(scaleNearest(atlasA, scale), margin, margin);
    sheet.paste(scaleNearest(atlasB, scale), 2 * margin + side, margin);
    sheet.paste(scaleNearest(icon, scale), margin, 2 * margin + side);
    return sheet;
}

}  // namespace artgen
