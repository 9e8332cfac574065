#include "tests/art/bmp_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace arttest {

namespace {

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

}  // namespace

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool readBmp(const std::string& path, artgen::Image& image, std::string& error) {
    const std::string b = readBytes(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return error = path + ": not a BMP file", false;
    const uint32_t offset = le(b, 10, 4), infoSize = le(b, 14, 4);
    const int32_t width = static_cast<int32_t>(le(b, 18, 4)), height = static_cast<int32_t>(le(b, 22, 4));
    if (offset != 54 || infoSize != 40) return error = path + ": header is not 54 bytes", false;
    if (le(b, 28, 2) != 24 || le(b, 30, 4) != 0) return error = path + ": not 24-bit uncompressed", false;
    if (width <= 0 || height <= 0) return error = path + ": not stored bottom-up", false;
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (le(b, 2, 4) != b.size() || b.size() != 54 + rowBytes * static_cast<size_t>(height))
        return error = path + ": size does not match the header", false;
    image = artgen::Image(width, height);
    for (int y = 0; y < height; ++y) {
        const size_t row = 54 + rowBytes * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const size_t p = row + 3 * static_cast<size_t>(x);
            image.at(x, y) = {static_cast<uint8_t>(b[p + 2]), static_cast<uint8_t>(b[p + 1]),
                              static_cast<uint8_t>(b[p])};
        }
    }
    return true;
}

}  // namespace arttest
