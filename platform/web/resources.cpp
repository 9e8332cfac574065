// The embedded resources' bitmaps on the web page, which has no SDL: a small decoder for the
// uncompressed BMP files the intro carries (1-, 4- and 8-bit palettes, 24- and 32-bit
// colour; top-down or bottom-up) into the layout the GL upload takes (bottom-up rows of blue,
// green, red bytes, each row padded to 4 bytes). Anything else, or a file whose sizes do not
// add up, is refused rather than read past its end.
#include "platform/resources.h"

#include <cstdlib>
#include <cstring>

namespace {

uint32_t readLe(const uint8_t* at, int32_t bytes) {
    uint32_t value = 0;
    for (int32_t i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

}  // namespace

bool platformDecodeBitmap(const uint8_t* bytes, uint32_t size, PlatformBitmap* bitmap) {
    *bitmap = {};
    if (!bytes || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t pixelOffset = readLe(bytes + 10, 4);
    const uint32_t headerSize = readLe(bytes + 14, 4);
    if (headerSize < 40 || 14ull + headerSize > size) return false;
    const int32_t width = static_cast<int32_t>(readLe(bytes + 18, 4));
    const int32_t signedHeight = static_cast<int32_t>(readLe(bytes + 22, 4));
    const uint32_t bits = readLe(bytes + 28, 2);
    const uint32_t compression = readLe(bytes + 30, 4);
    uint32_t paletteSize = readLe(bytes + 46, 4);
    // BI_RGB only (BI_BITFIELDS with the plain 32-bit masks reads the same).
    if (compression != 0 && !(compression == 3 && bits == 32)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const bool topDown = signedHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(signedHeight) : signedHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    const uint64_t sourceStride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixelOffset > size || sourceStride * height > size - pixelOffset) return false;
    const uint8_t* palette = bytes + 14 + headerSize;
    if (bits <= 8) {
        if (paletteSize == 0 || paletteSize > (1u << bits)) paletteSize = 1u << bits;
        if (palette + 4ull * paletteSize > bytes + pixelOffset) return false;
    }

    const int32_t stride = (width * 3 + 3) & ~3;
    auto* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride) * height + 1, 1));
    if (!pixels) return false;
    for (int64_t row = 0; row < height; ++row) {
        // Output row 0 is the picture's bottom row.
        const int64_t sourceRow = topDown ? height - 1 - row : row;
        const uint8_t* source = bytes + pixelOffset + sourceRow * sourceStride;
        uint8_t* target = pixels + row * stride;
        for (int32_t x = 0; x < width; ++x, target += 3) {
            if (bits == 24 || bits == 32) {
                std::memcpy(target, source + static_cast<size_t>(x) * (bits / 8), 3);
                continue;
            }
            const uint32_t bitIndex = static_cast<uint32_t>(x) * bits;
            const uint32_t index = (source[bitIndex / 8] >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
            // An index past the palette reads as black, as Windows shows it.
            if (index < paletteSize) std::memcpy(target, palette + 4 * index, 3);
        }
    }
    bitmap->width = width;
    bitmap->height = static_cast<int32_t>(height);
    bitmap->stride = stride;
    bitmap->pixels = pixels;
    return true;
}
