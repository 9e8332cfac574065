// Reads the 24-bit bitmaps the intro embeds, checking the layout its loader relies on; and
// the PNGs and the Windows icon the generator writes, with zlib (not the generator's code).
#pragma once

#include <string>
#include <vector>

#include "tools/artgen/image.h"

namespace arttest {

// Reads a 24-bit, uncompressed, bottom-up BMP with a 54-byte header into a top-down image.
// False, with the reason in `error`, when the file is missing or laid out differently.
bool readBmp(const std::string& path, artgen::Image& image, std::string& error);

std::string readBytes(const std::string& path);

// Decodes an 8-bit RGB PNG, not interlaced, any of the five row filters, every chunk's CRC
// checked. False, with the reason in `error`, otherwise.
bool decodePng(const std::string& png, artgen::Image& image, std::string& error);

// One picture of a Windows icon file: its directory entry's size, and its pixels decoded from
// a 24-bit bitmap with a 40-byte header (whose mask must be all clear, so every pixel shows)
// or from a PNG.
struct IconImage {
    int width = 0, height = 0;  // from the directory (0 read as 256)
    bool png = false;
    artgen::Image pixels;
};

// Reads every picture of an icon file; false, with the reason in `error`, when the
// directory or a picture is malformed or a picture's size differs from its entry.
bool decodeIco(const std::string& ico, std::vector<IconImage>& images, std::string& error);

}  // namespace arttest
