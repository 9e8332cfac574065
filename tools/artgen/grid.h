// Reading the text grids of the artwork's sources.
//
// A glyph set is a sequence of glyphs, each a header line ": <character>" or
// ": <decimal code>" followed by exactly `height` rows of exactly `width` characters.
// A picture is `height` rows of `width` characters. Blank lines are ignored. Readers
// return false with a message naming the glyph or row when a source is malformed, so a
// slip of the pen stops the generator instead of drawing a broken glyph.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace artgen {

using Grid = std::vector<std::string>;  // rows, top first

bool readGlyphs(const char* source, int width, int height, std::map<int, Grid>& glyphs, std::string& error);
bool readPicture(const char* source, int width, int height, Grid& picture, std::string& error);

}  // namespace artgen
