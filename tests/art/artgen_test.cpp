// The generator: it reproduces the committed artwork exactly, its contact sheet is a PNG
// that decodes to its pixels, and it rejects malformed sources instead of drawing them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/art/bmp_file.h"
#include "tools/artgen/grid.h"
#include "tools/artgen/image.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "artgen-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

TEST(Artgen, ReproducesTheCommittedArtworkByteForByte) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string command = std::string("\"") + QV_ARTGEN + "\" \"" + dir.path.string() +
                                "\" --sheet \"" + (dir.path / "atlases.png").string() + "\"";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string root = QV_SOURCE_DIR;
    const std::map<std::string, std::string> files = {
        {"atlas_a.bmp", root + "/resources/atlas_a.bmp"},
        {"atlas_b.bmp", root + "/resources/atlas_b.bmp"},
        {"icon.bmp", root + "/resources/icon.bmp"},
        {"atlases.png", root + "/docs/atlases.png"},
    };
    for (const auto& [fresh, committed] : files) {
        const std::string made = arttest::readBytes((dir.path / fresh).string());
        ASSERT_FALSE(made.empty()) << fresh;
        EXPECT_TRUE(made == arttest::readBytes(committed))
            << committed << " differs from the generator's output: run the target 'artwork'";
    }
}

TEST(Artgen, FailsWithoutAnOutputFolder) {
    const std::string command = std::string("\"") + QV_ARTGEN + "\" 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

// A minimal reader for the PNGs the generator writes: chunks with CRCs, a zlib stream of
// stored deflate blocks with its Adler-32, and rows with filter 0.
uint32_t be32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}

uint32_t crc32(const std::string& b, size_t at, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = at; i < at + size; ++i) {
        c ^= static_cast<uint8_t>(b[i]);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

::testing::AssertionResult decodeStoredPng(const std::string& png, artgen::Image& image) {
    if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return ::testing::AssertionFailure() << "no PNG signature";
    std::string idat;
    size_t at = 8;
    bool ended = false;
    while (!ended && at + 12 <= png.size()) {
        const uint32_t len = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + len > png.size()) return ::testing::AssertionFailure() << type << " runs past the end";
        if (crc32(png, at + 4, 4 + len) != be32(png, at + 8 + len))
            return ::testing::AssertionFailure() << type << " has a wrong CRC";
        if (type == "IHDR") {
            image = artgen::Image(static_cast<int>(be32(png, at + 8)), static_cast<int>(be32(png, at + 12)));
            if (png.substr(at + 16, 5) != std::string("\x08\x02\x00\x00\x00", 5))
                return ::testing::AssertionFailure() << "not 8-bit RGB";
        }
        if (type == "IDAT") idat += png.substr(at + 8, len);
        ended = type == "IEND";
        at += 12 + len;
    }
    if (!ended || at != png.size()) return ::testing::AssertionFailure() << "no IEND at the end";
    if (idat.size() < 6 || (static_cast<uint8_t>(idat[0]) * 256 + static_cast<uint8_t>(idat[1])) % 31 != 0)
        return ::testing::AssertionFailure() << "bad zlib header";
    std::string raw;
    size_t p = 2;
    for (bool last = false; !last;) {
        if (p + 5 > idat.size()) return ::testing::AssertionFailure() << "deflate stream cut short";
        const uint8_t head = static_cast<uint8_t>(idat[p]);
        last = head & 1;
        if ((head >> 1) != 0) return ::testing::AssertionFailure() << "not a stored block";
        const unsigned len = static_cast<uint8_t>(idat[p + 1]) | static_cast<uint8_t>(idat[p + 2]) << 8;
        const unsigned nlen = static_cast<uint8_t>(idat[p + 3]) | static_cast<uint8_t>(idat[p + 4]) << 8;
        if ((len ^ 0xFFFF) != nlen || p + 5 + len > idat.size())
            return ::testing::AssertionFailure() << "bad stored block length";
        raw += idat.substr(p + 5, len);
        p += 5 + len;
    }
    uint32_t a = 1, b = 0;
    for (char ch : raw) a = (a + static_cast<uint8_t>(ch)) % 65521, b = (b + a) % 65521;
    if (p + 4 != idat.size() || be32(idat, p) != (b << 16 | a))
        return ::testing::AssertionFailure() << "bad Adler-32";
    const size_t stride = 1 + 3 * static_cast<size_t>(image.width);
    if (raw.size() != stride * static_cast<size_t>(image.height))
        return ::testing::AssertionFailure() << "pixel data has the wrong size";
    for (int y = 0; y < image.height; ++y) {
        const size_t row = stride * static_cast<size_t>(y);
        if (raw[row] != 0) return ::testing::AssertionFailure() << "row " << y << " is filtered";
        for (int x = 0; x < image.width; ++x) {
            const size_t q = row + 1 + 3 * static_cast<size_t>(x);
            image.at(x, y) = {static_cast<uint8_t>(raw[q]), static_cast<uint8_t>(raw[q + 1]),
                              static_cast<uint8_t>(raw[q + 2])};
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Png, DecodesBackToItsPixelsAcrossSeveralStoredBlocks) {
    // 200 x 120 pixels make 72,120 bytes of rows: two stored blocks, the second partly filled.
    artgen::Image image(200, 120);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(y * 2),
                              static_cast<uint8_t>(x ^ y)};
    const std::vector<uint8_t> bytes = artgen::encodePng(image);
    artgen::Image decoded;
    ASSERT_TRUE(decodeStoredPng(std::string(bytes.begin(), bytes.end()), decoded));
    EXPECT_EQ(decoded.width, image.width);
    EXPECT_EQ(decoded.height, image.height);
    EXPECT_TRUE(decoded.pixels == image.pixels);
}

TEST(Bmp, StoresRowsBottomUpInBlueGreenRedPaddedToFour) {
    artgen::Image image(3, 2);  // 9 bytes a row, padded to 12
    image.at(0, 0) = {1, 2, 3};
    image.at(2, 1) = {4, 5, 6};
    const std::vector<uint8_t> bytes = artgen::encodeBmp(image);
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    // The picture's bottom row comes first: its last pixel is (4, 5, 6), stored as 6, 5, 4.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54 + 6, bytes.begin() + 54 + 12),
              (std::vector<uint8_t>{6, 5, 4, 0, 0, 0}));
    // Then the top row, starting with (1, 2, 3).
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 66, bytes.begin() + 69), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(Grid, ReadsGlyphsByCharacterOrCode) {
    std::map<int, artgen::Grid> glyphs;
    std::string error;
    ASSERT_TRUE(artgen::readGlyphs("\n: A\n#.\n.#\n\n: 94\n##\n..\n: :\n.#\n#.\n", 2, 2, glyphs, error))
        << error;
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[65], (artgen::Grid{"#.", ".#"}));
    EXPECT_EQ(glyphs[94], (artgen::Grid{"##", ".."}));
    EXPECT_EQ(glyphs[58], (artgen::Grid{".#", "#."}));
}

TEST(Grid, RejectsMalformedSources) {
    struct Case {
        const char* what;
        const char* source;
    };
    const Case cases[] = {
        {"row too narrow", ": A\n#.\n#\n"},
        {"row too wide", ": A\n#.\n#..\n"},
        {"too few rows before the next glyph", ": A\n#.\n: B\n##\n..\n"},
        {"too few rows at the end", ": A\n#.\n"},
        {"rows without a header", "#.\n.#\n"},
        {"glyph drawn twice", ": A\n##\n##\n: 65\n..\n..\n"},
        {"code out of range", ": 300\n##\n##\n"},
    };
    for (const Case& c : cases) {
        std::map<int, artgen::Grid> glyphs;
        std::string error;
        EXPECT_FALSE(artgen::readGlyphs(c.source, 2, 2, glyphs, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    artgen::Grid picture;
    std::string error;
    EXPECT_FALSE(artgen::readPicture("##\n##\n##\n", 2, 2, picture, error)) << "too many rows";
    EXPECT_FALSE(artgen::readPicture("##\n#\n", 2, 2, picture, error)) << "short row";
    EXPECT_TRUE(artgen::readPicture("\n##\n.#\n", 2, 2, picture, error)) << error;
}

}  // namespace
