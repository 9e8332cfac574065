/*
 * Tests the bitmap decoder and resource lookup. BMP files are built in memory with a known colour
 * formula per pixel, decoded, and checked to come out as bottom-up 24-bit BGR rows padded to four
 * bytes, whatever the input's depth or row order. Palette files are checked through their colour
 * table, and bad, cut or non-bitmap input must be refused with no pixels. Embedded atlases are
 * compared byte for byte with the rows their resources store. Each decoded bitmap is released
 * through platformFreeBitmap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/resources.h"

namespace {

// Little-endian, low byte first, as BMP header fields are stored.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP file of `width` x `height` at 24 or 32 bits whose pixel (x, y), y from the top, is
// blue x*10+1, green y*10+2, red x+y+3. Negative `height` stores the rows top-down.
std::vector<uint8_t> makeBmp(int32_t width, int32_t height, int32_t bits) {
    const int32_t rows = height < 0 ? -height : height;
    // Row bytes rounded up to a multiple of four: width 5 at 32 bits is 20 bytes, kept; width 1 at
    // 24 bits is 3, and (3 + 3) & ~3 gives 4.
    const int32_t stride = ((width * bits / 8) + 3) & ~3;
    // 54 bytes are the 14-byte file header and the 40-byte information header. With no colour
    // table, the pixels start right there, which is the offset written at 10.
    std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    // A negative height is written as its two's-complement bits, so a reader taking the field as
    // signed sees it negative.
    put32(b, 22, static_cast<uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<uint32_t>(bits));
    for (int32_t stored = 0; stored < rows; ++stored) {
        // Bottom-up files store the picture's last row first: with height 2, stored row 0 is y =
        // 1.
        const int32_t y = height < 0 ? stored : rows - 1 - stored;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &b[54 + static_cast<size_t>(stored) * stride + static_cast<size_t>(x) * (bits / 8)];
            p[0] = static_cast<uint8_t>(x * 10 + 1);
            p[1] = static_cast<uint8_t>(y * 10 + 2);
            p[2] = static_cast<uint8_t>(x + y + 3);
            // The fourth byte of a 32-bit pixel is filler the decoder must drop, since its output
            // is three bytes a pixel.
            if (bits == 32) p[3] = 0xFF;
        }
    }
    return b;
}

// A palette BMP of `width` x `height` at 1, 4 or 8 bits: pixel (x, y), y from the top, is
// colour (x + 2 * y) % colours, and colour i is blue i*20+1, green i*30+2, red i*40+3.
std::vector<uint8_t> makePaletteBmp(int32_t width, int32_t height, int32_t bits) {
    const int32_t colours = 1 << bits;
    // Rows padded to whole 32-bit words: width 7 is 7 bits at 1 bit, giving 4 bytes, and 56 bits
    // at 8 bits, giving (56 + 31) / 32 * 4 = 8 bytes.
    const int32_t stride = ((width * bits + 31) / 32) * 4;
    // The colour table holds four bytes per colour (blue, green, red, unused) between the headers
    // and the pixels: 8 bits gives 256 colours and an offset of 1078.
    const size_t offset = 54 + 4 * static_cast<size_t>(colours);
    std::vector<uint8_t> b(offset + static_cast<size_t>(stride) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, static_cast<uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<uint32_t>(bits));
    put32(b, 46, static_cast<uint32_t>(colours));
    for (int32_t i = 0; i < colours; ++i) {
        // For large i the values wrap when cast to uint8_t. The test casts its expectations the
        // same way.
        b[54 + 4 * i] = static_cast<uint8_t>(i * 20 + 1);
        b[55 + 4 * i] = static_cast<uint8_t>(i * 30 + 2);
        b[56 + 4 * i] = static_cast<uint8_t>(i * 40 + 3);
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = &b[offset + static_cast<size_t>(height - 1 - y) * stride];
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t index = static_cast<uint32_t>((x + 2 * y) % colours);
            const int32_t bit = x * bits;
            // The first pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 into the high
            // nibble and x = 1 by 0 into the low one; at 1 bit, x = 0 shifts by 7.
            row[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
        }
    }
    return b;
}

TEST(DecodeBitmap, GivesBottomUpBgrRowsPaddedToFourBytes) {
    struct Case {
        int32_t width, height, bits, stride;
    };
    // Expected strides are of the 24-bit output, not the input: 5 pixels at 32 bits come out as 15
    // bytes padded to 16. The case of height -2 checks that top-down input still comes out
    // bottom-up.
    const Case cases[] = {{3, 2, 24, 12}, {4, 3, 24, 12}, {5, 4, 32, 16}, {3, -2, 24, 12}, {1, 1, 24, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        const std::vector<uint8_t> file = makeBmp(c.width, c.height, c.bits);
        PlatformBitmap bitmap;
        ASSERT_TRUE(platformDecodeBitmap(file.data(), static_cast<uint32_t>(file.size()), &bitmap));
        const int32_t rows = c.height < 0 ? -c.height : c.height;
        EXPECT_EQ(bitmap.width, c.width);
        EXPECT_EQ(bitmap.height, rows);
        EXPECT_EQ(bitmap.stride, c.stride);
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t y = rows - 1 - row;  // the first row is the picture's bottom row
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t* p = bitmap.pixels + row * bitmap.stride + x * 3;
                EXPECT_EQ(p[0], x * 10 + 1) << "blue at " << x << "," << y;
                EXPECT_EQ(p[1], y * 10 + 2) << "green at " << x << "," << y;
                EXPECT_EQ(p[2], x + y + 3) << "red at " << x << "," << y;
            }
        }
        platformFreeBitmap(&bitmap);
        // Freeing clears the pixel pointer as well as the memory.
        EXPECT_EQ(bitmap.pixels, nullptr);
    }
}

TEST(DecodeBitmap, LooksColoursUpInThePalette) {
    for (int32_t bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const int32_t colours = 1 << bits;
        const std::vector<uint8_t> file = makePaletteBmp(7, 3, bits);
        PlatformBitmap bitmap;
        ASSERT_TRUE(platformDecodeBitmap(file.data(), static_cast<uint32_t>(file.size()), &bitmap));
        ASSERT_EQ(bitmap.width, 7);
        ASSERT_EQ(bitmap.height, 3);
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t x = 0; x < 7; ++x) {
                // Output row 0 is the picture's bottom row, y = 2, so y = 2 - row.
                const int32_t i = (x + 2 * (2 - row)) % colours;
                const uint8_t* p = bitmap.pixels + row * bitmap.stride + x * 3;
                EXPECT_EQ(p[0], static_cast<uint8_t>(i * 20 + 1)) << x << "," << row;
                EXPECT_EQ(p[1], static_cast<uint8_t>(i * 30 + 2)) << x << "," << row;
                EXPECT_EQ(p[2], static_cast<uint8_t>(i * 40 + 3)) << x << "," << row;
            }
        platformFreeBitmap(&bitmap);
    }
}

TEST(DecodeBitmap, RefusesWhatIsNotABitmap) {
    std::vector<uint8_t> file = makeBmp(8, 8, 24);
    PlatformBitmap bitmap;
    const uint8_t garbage[] = "not a bitmap at all, just text that is long enough";
    EXPECT_FALSE(platformDecodeBitmap(garbage, sizeof garbage, &bitmap));
    // A refused decode leaves no pixels behind.
    EXPECT_EQ(bitmap.pixels, nullptr);
    EXPECT_FALSE(platformDecodeBitmap(file.data(), 30, &bitmap));  // cut inside the header
    // Rows promised by the header but cut from the file are not read past its end.
    EXPECT_FALSE(platformDecodeBitmap(file.data(), static_cast<uint32_t>(file.size() - 100), &bitmap));
    EXPECT_FALSE(platformDecodeBitmap(nullptr, 0, &bitmap));
    EXPECT_FALSE(platformLoadBitmap(313, &bitmap));  // the module is data, not a bitmap
    EXPECT_FALSE(platformLoadBitmap(4242, &bitmap));
    // The failed loads leave the width at zero.
    EXPECT_EQ(bitmap.width, 0);
}

TEST(LoadBitmap, AtlasesArriveAsTheirFilesStoreThem) {
    for (int32_t id : {309, 312}) {
        SCOPED_TRACE(id);
        const uint8_t* data;
        uint32_t size;
        ASSERT_TRUE(platformFindResource(id, RESOURCE_BITMAP, &data, &size));
        ASSERT_GE(size, 54u);
        // Embedded as the whole BMP file, or (a resource compiler's bitmap) as the file
        // without its 14-byte file header, so that the information header comes first.
        const uint8_t* info = data[0] == 'B' && data[1] == 'M' ? data + 14 : data;
        int32_t fileHeight, offset;
        // The height sits 8 bytes into the information header and the bit count 14 bytes in, read
        // at 160.
        std::memcpy(&fileHeight, info + 8, 4);
        if (info == data)
            std::memcpy(&offset, info, 4);  // 24-bit rows follow the header, no colour table
        else
            std::memcpy(&offset, data + 10, 4);
        ASSERT_EQ(info[14], 24) << "the atlases are 24-bit files";
        ASSERT_GT(fileHeight, 0) << "the atlases are stored bottom-up";
        PlatformBitmap bitmap;
        ASSERT_TRUE(platformLoadBitmap(id, &bitmap));
        EXPECT_EQ(bitmap.width, 256);
        EXPECT_EQ(bitmap.height, 256);
        // 256 pixels of 3 bytes is 768, already a multiple of four, so no padding.
        EXPECT_EQ(bitmap.stride, 768);
        ASSERT_LE(static_cast<uint32_t>(offset) + 768u * 256u, size);
        // A 24-bit bottom-up file already has the output layout, so its rows must come through
        // unchanged.
        EXPECT_EQ(0, std::memcmp(bitmap.pixels, data + offset, 768u * 256u));
        platformFreeBitmap(&bitmap);
    }
}

TEST(FindResource, FindsEachIdentifierOnlyUnderItsKind) {
    const uint8_t* data;
    uint32_t size;
    EXPECT_TRUE(platformFindResource(220, RESOURCE_ICON, &data, &size));
    EXPECT_TRUE(platformFindResource(309, RESOURCE_BITMAP, &data, &size));
    EXPECT_TRUE(platformFindResource(312, RESOURCE_BITMAP, &data, &size));
    EXPECT_TRUE(platformFindResource(313, RESOURCE_DATA, &data, &size));
    EXPECT_GT(size, 0u);
    // Identifier 313 exists only as data, so asking for it as a bitmap fails and clears both
    // outputs.
    EXPECT_FALSE(platformFindResource(313, RESOURCE_BITMAP, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
