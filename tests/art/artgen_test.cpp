// The generator: it reproduces the committed artwork exactly, its PNGs decode (with zlib) to
// their pixels, and it rejects malformed sources instead of drawing them.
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

// Makes a fresh, uniquely named folder under the system temporary folder and removes it with
// everything in it when the test ends. If the folder cannot be made, the path is left empty, and
// the tests check for that before using it.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "artgen-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer with the name it chose and returns null on
        // failure, so the path is built from the edited pattern.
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
    // Each path is quoted so that spaces in it survive the shell. The generator gets the output
    // folder and, after --sheet, the place for the combined atlas picture.
    const std::string command = std::string("\"") + QV_ARTGEN + "\" \"" + dir.path.string() +
                                "\" --sheet \"" + (dir.path / "atlases.png").string() + "\"";
    const int status = std::system(command.c_str());
    // On POSIX, std::system returns a wait status, so a run killed by a signal fails here as well
    // as a non-zero exit.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string root = QV_SOURCE_DIR;
    const std::map<std::string, std::string> files = {
        {"atlas_a.bmp", root + "/resources/atlas_a.bmp"}, {"atlas_b.bmp", root + "/resources/atlas_b.bmp"},
        {"icon.bmp", root + "/resources/icon.bmp"},       {"icon.ico", root + "/resources/icon.ico"},
        {"icon_16.png", root + "/resources/icon_16.png"}, {"icon_32.png", root + "/resources/icon_32.png"},
        {"icon_48.png", root + "/resources/icon_48.png"}, {"icon_256.png", root + "/resources/icon_256.png"},
        {"atlases.png", root + "/docs/atlases.png"},
    };
    // Each generated file must equal its committed copy byte for byte. An empty read is taken as a
    // file the generator did not write, and it stops the test.
    for (const auto& [fresh, committed] : files) {
        const std::string made = arttest::readBytes((dir.path / fresh).string());
        ASSERT_FALSE(made.empty()) << fresh;
        EXPECT_TRUE(made == arttest::readBytes(committed))
            << committed << " differs from the generator's output: run the target 'artwork'";
    }
}

TEST(Artgen, FailsWithoutAnOutputFolder) {
    // No arguments at all. The generator's complaint on stderr is discarded to keep the test log
    // quiet; only a non-zero exit status is checked.
    const std::string command = std::string("\"") + QV_ARTGEN + "\" 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST(Png, DecodesBackToItsPixels) {
    // Pictures that take each path of the compressor: a gradient (short matches and
    // literals of both code lengths, several filters), flat colour with repeated rows
    // (matches of 258 bytes, distances up to a row), and noise (literals only).
    struct Case {
        const char* what;
        int width, height;
        artgen::Rgb (*pixel)(int x, int y);
        // The gradient may not grow past its raw size, the flat blocks must shrink from 256 x 256
        // x 3 = 196608 bytes to 4000 or fewer, and the noise may reach twice its raw size.
        size_t atMost;  // bytes of PNG, against 3 bytes a pixel unpacked
    };
    const Case cases[] = {
        {"gradient", 200, 120,
         [](int x, int y) {
             return artgen::Rgb{uint8_t(x), uint8_t(y * 2), uint8_t(x ^ y)};
         },
         200 * 120 * 3},
        {"flat blocks", 256, 256,
         [](int x, int y) {
             // Rounds each coordinate down to a multiple of 16, so x = 37 gives 32; the result is
             // 16 x 16 blocks of one colour.
             return artgen::Rgb{uint8_t(x / 16 * 16), uint8_t(y / 16 * 16), 200};
         },
         4000},
        {"noise", 64, 48,
         [](int x, int y) {
             // A multiplicative hash of the coordinates; its top three bytes give channels with no
             // pattern to match.
             const uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 2654435761u;
             return artgen::Rgb{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8)};
         },
         64 * 48 * 3 * 2},
    };
    for (const Case& c : cases) {
        artgen::Image image(c.width, c.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) image.at(x, y) = c.pixel(x, y);
        const std::vector<uint8_t> bytes = artgen::encodePng(image);
        artgen::Image decoded;
        std::string error;
        // The PNG is decoded by the test's own decoder, so an encoder fault cannot be hidden by a
        // matching fault in the decoder.
        ASSERT_TRUE(arttest::decodePng(std::string(bytes.begin(), bytes.end()), decoded, error))
            << c.what << ": " << error;
        EXPECT_EQ(decoded.width, image.width) << c.what;
        EXPECT_EQ(decoded.height, image.height) << c.what;
        EXPECT_TRUE(decoded.pixels == image.pixels) << c.what;
        EXPECT_LE(bytes.size(), c.atMost) << c.what;
    }
}

TEST(Bmp, StoresRowsBottomUpInBlueGreenRedPaddedToFour) {
    // The BMP header is 54 bytes, so two padded rows give 54 + 24 = 78 bytes.
    artgen::Image image(3, 2);  // 9 bytes a row, padded to 12
    image.at(0, 0) = {1, 2, 3};
    image.at(2, 1) = {4, 5, 6};
    const std::vector<uint8_t> bytes = artgen::encodeBmp(image);
    // Bytes 54 + 6 to 54 + 11 are the third pixel of the first stored row, followed by its three
    // bytes of padding.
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
    // A leading blank line is skipped. The header ": A" names a glyph by its character, ": 94" by
    // its code, and ": :" stands for the colon itself.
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
    // Every case must both fail and leave an error message that says why.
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
    // Like glyphs, a picture may start with a blank line; it must then have exactly the given
    // number of rows, each of the given width.
    EXPECT_TRUE(artgen::readPicture("\n##\n.#\n", 2, 2, picture, error)) << error;
}

}  // namespace
