// Reads the 24-bit bitmaps the intro embeds, checking the layout its loader relies on.
#pragma once

#include <string>

#include "tools/artgen/image.h"

namespace arttest {

// Reads a 24-bit, uncompressed, bottom-up BMP with a 54-byte header into a top-down image.
// False, with the reason in `error`, when the file is missing or laid out differently.
bool readBmp(const std::string& path, artgen::Image& image, std::string& error);

std::string readBytes(const std::string& path);

}  // namespace arttest
