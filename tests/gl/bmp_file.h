// Reads a committed 24-bit BMP file straight from the source tree, independently of the
// program's own bitmap loading, so render tests can compare the screen with the artwork.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct BmpPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel

    bool ok() const { return width > 0 && height > 0; }
    // Red, green, blue of picture pixel (x, y), y down from the top.
    const uint8_t* at(int32_t x, int32_t y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

inline BmpPicture readBmp(const char* path) {
    BmpPicture picture;
    FILE* file = std::fopen(path, "rb");
    if (!file) return picture;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     bytes[at + 3] << 24);
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return picture;
    const uint32_t offset = u32(10);
    const int32_t width = static_cast<int32_t>(u32(18));
    const int32_t height = static_cast<int32_t>(u32(22));
    const int bits = bytes[28] | bytes[29] << 8;
    if (bits != 24 || width <= 0 || height <= 0) return picture;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (bytes.size() < offset + stride * height) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        // Stored bottom-up, blue first.
        const uint8_t* row = &bytes[offset + stride * (height - 1 - y)];
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* out = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3 + 0];
        }
    }
    return picture;
}
