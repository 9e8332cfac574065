// Drawing the intro's artwork from the sources (sources.h).
//
// Atlas A (bitmap 309, 256 x 256): emblem at (0, 0), title label at (192, 0), big font in
// grid rows 2 to 5 of 16 x 16 cells (code c at 16 (c mod 16), 16 (c div 16)), small font
// at (8 (c mod 16), 128 + 8 (c div 16)) for codes 32 to 127, logo at (0, 198), scanline
// pattern in rows 254 and 255; black elsewhere.
// Atlas B (bitmap 312, 256 x 256): the glows and clouds of the sprite tables; black elsewhere.
// The icon (resource 220): the emblem drawn at 16, 32, 48 and 256 pixels (one to sixteen
// texels a pixel, so every size is as sharp as the emblem itself); icon.bmp is the 32-pixel
// one, which the Linux and web builds set as the window's icon.
//
// Every builder returns false with a message when a source is malformed. All drawing is
// deterministic: the noise is hashed from seeds in the sources, never from the clock.
#pragma once

#include <string>

#include "tools/artgen/image.h"

namespace artgen {

constexpr int atlasSize = 256;

bool buildAtlasA(Image& atlas, std::string& error);
bool buildAtlasB(Image& atlas, std::string& error);
constexpr int iconSizes[] = {16, 32, 48, 256};

bool buildIcon(Image& icon, int size, std::string& error);  // size: a multiple of 16, up to 256
bool buildLogo(Image& logo, std::string& error);            // 256 x 56, part of atlas A

// Both atlases side by side and the icon below, at twice their size, for people to look at.
Image buildContactSheet(const Image& atlasA, const Image& atlasB, const Image& icon);

}  // namespace artgen
