// The artwork generator's picture type and the file formats it writes.
//
// An Image is a plain grid of 8-bit RGB pixels, row 0 at the top, as a person draws it.
// encodeBmp stores it the way the intro's loader expects a bitmap resource: 24-bit,
// uncompressed, bottom-up, BITMAPINFOHEADER (54-byte header), rows padded to 4 bytes.
// encodePng writes 8-bit RGB for the contact sheet and the icon's copies, deflated by a
// small compressor of our own (fixed Huffman codes, greedy matches): no compression library,
// and the same bytes on every run. encodeIco puts several pictures into one Windows icon
// file: those below 256 pixels as 24-bit bitmaps with an all-clear mask, the 256-pixel one
// as a PNG, as Windows Vista and later read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major, top row first

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}

    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // Copies src with its top-left corner at (x, y); parts outside are dropped.
    void paste(const Image& src, int x, int y);
};

std::vector<uint8_t> encodeBmp(const Image& image);
std::vector<uint8_t> encodePng(const Image& image);
std::vector<uint8_t> encodeIco(const std::vector<Image>& images);  // each at most 256 x 256

// Writes bytes to a file; false when the file cannot be written completely.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Doubles every pixel in both directions (nearest neighbour): texels stay visible on a sheet.
Image scaleNearest(const Image& image, int factor);

}  // namespace artgen
