/*
 * Turns the text sources into grids of rows. nonBlankLines splits a source into lines, dropping a
 * trailing carriage return and any empty line; readGlyphs walks those lines as a header followed
 * by exactly height rows per glyph, while readPicture takes them all as one grid. Each row's width
 * goes through checkRow, and the first problem found is written to error and stops the read,
 * leaving the output with whatever was read so far.
 */
#include "tools/artgen/grid.h"

#include <sstream>

namespace artgen {

namespace {

std::vector<std::string> nonBlankLines(const char* source) {
    std::vector<std::string> lines;
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        // The carriage return of a CRLF ending is dropped before the empty test, so a line holding
        // only "\r" is blank too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool checkRow(const std::string& row, int width, const std::string& where, std::string& error) {
    if (static_cast<int>(row.size()) != width) {
        error = where + ": row \"" + row + "\" is " + std::to_string(row.size()) + " wide, not " +
                std::to_string(width);
        return false;
    }
    return true;
}

// ": A" names the character; ": 94" names a code (two or more digits).
bool readHeader(const std::string& line, int& code) {
    // A lone character names itself, so ": 5" is code 53 and a one-digit code cannot be written;
    // ": 94" is 94 and ": 300" fails. Testing code > 255 before each multiply keeps a long digit
    // string from overflowing.
    if (line.size() < 3 || line[0] != ':' || line[1] != ' ') return false;
    const std::string name = line.substr(2);
    if (name.size() == 1) {
        code = static_cast<unsigned char>(name[0]);
        return true;
    }
    code = 0;
    for (char ch : name) {
        if (ch < '0' || ch > '9' || code > 255) return false;
        code = code * 10 + (ch - '0');
    }
    return code <= 255;
}

}  // namespace

bool readGlyphs(const char* source, int width, int height, std::map<int, Grid>& glyphs, std::string& error) {
    const std::vector<std::string> lines = nonBlankLines(source);
    size_t i = 0;
    while (i < lines.size()) {
        int code = 0;
        if (!readHeader(lines[i], code)) {
            error = "expected a glyph header \": <character>\", found \"" + lines[i] + "\"";
            return false;
        }
        const std::string where = "glyph " + std::to_string(code);
        // A repeated code fails instead of the later glyph replacing the earlier one.
        if (glyphs.count(code)) {
            error = where + " is drawn twice";
            return false;
        }
        ++i;
        Grid grid;
        for (int row = 0; row < height; ++row, ++i) {
            // Meeting the next header, or the end, before height rows means the glyph is short: a
            // 16-row glyph with 15 rows reports "has 15 rows, not 16".
            if (i >= lines.size() || lines[i].rfind(": ", 0) == 0) {
                error = where + " has " + std::to_string(row) + " rows, not " + std::to_string(height);
                return false;
            }
            if (!checkRow(lines[i], width, where, error)) return false;
            grid.push_back(lines[i]);
        }
        glyphs[code] = grid;
    }
    return true;
}

bool readPicture(const char* source, int width, int height, Grid& picture, std::string& error) {
    picture = nonBlankLines(source);
    if (static_cast<int>(picture.size()) != height) {
        error = "picture has " + std::to_string(picture.size()) + " rows, not " + std::to_string(height);
        return false;
    }
    for (const std::string& row : picture)
        if (!checkRow(row, width, "picture", error)) return false;
    return true;
}

}  // namespace artgen
