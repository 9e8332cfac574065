// The logo: coarse letters turned into smooth, slanted, flame-filled chrome-rimmed lettering.
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/artgen/artwork.h"
#include "tools/artgen/grid.h"
#include "tools/artgen/noise.h"
#include "tools/artgen/sources.h"

namespace artgen {

namespace {

// Renders the logo into a 256 x 56 image in two passes. setLetters reads the coarse glyphs,
// centres the text and the artist's mark, and supersamples each slanted letter into a coverage
// field. buildLogo then measures each inside pixel's distance to the outside. Pixels within
// rimWidth get a chrome ramp driven by the outline's facing against a top-left light; deeper
// pixels get a flame ramp torn by noise. Each colour is darkened by coverage, and the mark is
// stamped last, to the right of the letters on their baseline.
constexpr int logoWidth = 256, logoHeight = 56;
constexpr int letterCols = 14, letterRows = 24;  // coarse cells per letter
constexpr int samples = 4;                       // per pixel and axis, for smooth edges
constexpr uint32_t flameSeed = 0xF1A3Eu;

// Picks the first segment whose upper stop lies at or beyond t (the last segment otherwise) and
// mixes its two stops linearly, rounding. Because t is clamped first, values outside 0..1 give the
// end colours.
Rgb ramp(const std::array<ColourStop, 6>& stops, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    size_t i = 1;
    while (i + 1 < stops.size() && t > stops[i].at) ++i;
    const ColourStop& a = stops[i - 1];
    const ColourStop& b = stops[i];
    const float f = std::clamp((t - a.at) / (b.at - a.at), 0.0f, 1.0f);
    auto mix = [f](uint8_t u, uint8_t v) { return static_cast<float>(u) + (static_cast<float>(v) - u) * f; };
    return {static_cast<uint8_t>(mix(a.colour.r, b.colour.r) + 0.5f),
            static_cast<uint8_t>(mix(a.colour.g, b.colour.g) + 0.5f),
            static_cast<uint8_t>(mix(a.colour.b, b.colour.b) + 0.5f)};
}

// Darkens a colour by coverage f, so a pixel half covered at an edge gets half the brightness and
// the outline fades into black.
Rgb scaled(Rgb c, float f) {
    return {toByte(c.r / 255.0f * f), toByte(c.g / 255.0f * f), toByte(c.b / 255.0f * f)};
}

// The letters as one field of coverage values in logo pixels, 0..1.
struct Lettering {
    // One value per logo pixel; letters are combined with max, so overlaps never exceed 1.
    std::vector<float> coverage = std::vector<float>(logoWidth * logoHeight, 0.0f);
    int left = 0, right = 0;  // columns the letters span
    float& at(int x, int y) { return coverage[static_cast<size_t>(y) * logoWidth + x]; }
    // Clamped coordinates repeat the edge pixel, so neighbourhood reads near the border stay in
    // range.
    float get(int x, int y) const {
        x = std::clamp(x, 0, logoWidth - 1);
        y = std::clamp(y, 0, logoHeight - 1);
        return coverage[static_cast<size_t>(y) * logoWidth + x];
    }
};

// Bilinear reading of a coarse letter: thresholding it at one half rounds the staircases.
float coarseValue(const Grid& letter, float cx, float cy) {
    auto cell = [&](int col, int row) {
        // Cells outside the glyph read as empty, so the bilinear value falls to 0 at the glyph's
        // border and letters stay closed.
        if (col < 0 || row < 0 || col >= letterCols || row >= letterRows) return 0.0f;
        return letter[row][col] == '#' ? 1.0f : 0.0f;
    };
    // Cell centres lie at half units, so subtracting 0.5 finds the four surrounding centres: cx =
    // 3.2 gives fx = 2 and tx = 0.7, mixing columns 2 and 3.
    const float fx = std::floor(cx - 0.5f), fy = std::floor(cy - 0.5f);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = cx - 0.5f - fx, ty = cy - 0.5f - fy;
    const float top = cell(ix, iy) + (cell(ix + 1, iy) - cell(ix, iy)) * tx;
    const float bottom = cell(ix, iy + 1) + (cell(ix + 1, iy + 1) - cell(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

bool setLetters(Lettering& lettering, const Image& mark, std::string& error) {
    std::map<int, Grid> letters;
    if (!readGlyphs(logoLetterSource, letterCols, letterRows, letters, error)) return false;
    const LogoLettering& style = logoLettering;
    const std::string text = style.text;
    const int cell = style.cellSize;
    const int letterWidth = letterCols * cell, height = letterRows * cell;
    // The extra width the slant adds at the top row; for example, slant 0.25 over 48 pixels of
    // height gives 12.
    const float lean = style.slant * static_cast<float>(height);
    const int textWidth = static_cast<int>(text.size()) * (letterWidth + style.spacing) - style.spacing;
    const int markGap = 6;
    // Letters plus lean, a 6-pixel gap and the mark; left centres this span.
    const int total = textWidth + static_cast<int>(lean) + markGap + mark.width;
    if (style.top + height > logoHeight || total > logoWidth) {
        error = "the logo's lettering does not fit into 256 x 56 pixels";
        return false;
    }
    lettering.left = (logoWidth - total) / 2;
    // buildLogo places the mark 6 pixels past this edge, which must match markGap for the fit
    // check to hold.
    lettering.right = lettering.left + textWidth + static_cast<int>(lean);
    const float baseline = static_cast<float>(style.top + height);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto found = letters.find(static_cast<unsigned char>(text[i]));
        if (found == letters.end()) {
            error = std::string("the logo's lettering has no letter '") + text[i] + "'";
            return false;
        }
        const int x0 = lettering.left + static_cast<int>(i) * (letterWidth + style.spacing);
        // Every letter scans the whole logo, so the cost is letters times pixels times 16 samples.
        for (int y = 0; y < logoHeight; ++y) {
            for (int x = 0; x < logoWidth; ++x) {
                int inside = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        const float py = static_cast<float>(y) + (sy + 0.5f) / samples;
                        const float px = static_cast<float>(x) + (sx + 0.5f) / samples;
                        // Undoes the italic shear: a sample is moved left by slant times its
                        // height above the baseline, so the baseline row stays in place and the
                        // top leans right.
                        const float upright = px - style.slant * (baseline - py) - static_cast<float>(x0);
                        const float cy = (py - static_cast<float>(style.top)) / static_cast<float>(cell);
                        if (coarseValue(found->second, upright / static_cast<float>(cell), cy) >= 0.5f)
                            ++inside;
                    }
                }
                // The fraction of the 16 samples inside, e.g. 12 gives 0.75.
                lettering.at(x, y) = std::max(lettering.at(x, y), inside / float(samples * samples));
            }
        }
    }
    return true;
}

}  // namespace

bool buildLogo(Image& logo, std::string& error) {
    logo = Image(logoWidth, logoHeight);
    Grid markRows;
    if (!readPicture(logoMarkPicture, 13, 7, markRows, error)) return false;
    Image mark(13, 7);
    for (int y = 0; y < mark.height; ++y)
        for (int x = 0; x < mark.width; ++x)
            if (markRows[y][x] == '#') mark.at(x, y) = logoMarkColour;

    Lettering lettering;
    if (!setLetters(lettering, mark, error)) return false;
    const LogoLettering& style = logoLettering;
    const float top = static_cast<float>(style.top);
    const float height = static_cast<float>(letterRows * style.cellSize);

    // Depth: distance from each inside pixel to the nearest outside one, searched nearby.
    constexpr int reach = 8;
    std::vector<float> depth(logoWidth * logoHeight, 0.0f);
    for (int y = 0; y < logoHeight; ++y) {
        for (int x = 0; x < logoWidth; ++x) {
            if (lettering.get(x, y) < 0.5f) continue;
            // Starting at reach caps depth at 8, the value for any pixel with no outside pixel in
            // its 17 x 17 square.
            float best = reach;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (lettering.get(x + dx, y + dy) < 0.5f)
                        best = std::min(best, std::sqrt(static_cast<float>(dx * dx + dy * dy)));
            depth[static_cast<size_t>(y) * logoWidth + x] = best;
        }
    }

    const float lightX = -0.6f, lightY = -0.8f;  // from the top left, y down
    for (int y = 0; y < logoHeight; ++y) {
        for (int x = 0; x < logoWidth; ++x) {
            const float cover = lettering.get(x, y);
            if (cover <= 0) continue;
            const float d = depth[static_cast<size_t>(y) * logoWidth + x];
            // 0 at the letters' top row, 1 at the baseline.
            const float yRel = std::clamp((static_cast<float>(y) + 0.5f - top) / height, 0.0f, 1.0f);
            Rgb colour;
            if (d <= static_cast<float>(style.rimWidth)) {
                // Chrome: the outline's normal, from the slope of the coverage, against the light;
                // the lower half of the letters reflects a darker floor.
                float gx = 0, gy = 0;
                // Sums coverage differences two pixels apart over five-pixel strips, so the
                // gradient points inwards; its negation is the outward normal.
                for (int k = -2; k <= 2; ++k) {
                    gx += lettering.get(x + 2, y + k) - lettering.get(x - 2, y + k);
                    gy += lettering.get(x + k, y + 2) - lettering.get(x + k, y - 2);
                }
                const float len = std::sqrt(gx * gx + gy * gy);
                // Outlines whose outward normal points up and left get facing 1. A flat
                // neighbourhood has len 0 and gets a neutral band of 0.5.
                const float facing = len > 0 ? -(gx * lightX + gy * lightY) / len : 0.0f;
                const float band = 0.5f + 0.5f * facing;
                // Ranges from -0.05 to 1.05; ramp clamps both ends, so a lit outline at the top
                // takes the final stop.
                colour = ramp(chromeRamp, 0.75f * band + 0.35f * (1 - yRel) - 0.05f);
            } else {
                // Flame: hottest low down and deep inside, cooling upwards and towards the rim,
                // torn into rising tongues by stretched noise.
                const float tongue = fractalNoise(static_cast<float>(x) * 0.09f,
                                                  static_cast<float>(y) * 0.035f, 4, 0.55f, flameSeed);
                // Rises from 0 at the rim to 1 four pixels further in.
                const float inner = std::min((d - static_cast<float>(style.rimWidth)) / 4.0f, 1.0f);
                // Lower means hotter: deep inside at the baseline with tongue 0.5 gives -0.2,
                // clamped to the core colour; at the top beside the rim it gives 1.0, the coolest.
                const float cool = 0.9f * (1 - yRel) + 0.3f * (1 - inner) + 0.8f * (tongue - 0.5f) - 0.2f;
                colour = ramp(flameRamp, cool);
            }
            logo.at(x, y) = scaled(colour, cover);
        }
    }
    const int markX = lettering.right + 6;
    // The mark's bottom row sits on the letters' baseline.
    const int markY = style.top + letterRows * style.cellSize - mark.height;
    for (int y = 0; y < mark.height; ++y)
        for (int x = 0; x < mark.width; ++x)
            if (mark.at(x, y) != Rgb{}) logo.at(markX + x, markY + y) = mark.at(x, y);
    return true;
}

}  // namespace artgen
