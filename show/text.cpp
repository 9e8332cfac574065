#include "show/text.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "show/layout.h"
#include "show/show_state.h"

namespace {

// Every page is five lines of exactly 17 characters, each after a carriage return: 90
// positions, the returns at 0, 18, 36, 54 and 72.
// clang-format off
#define LINE "\r"
const char emptyPage[] = LINE;
const char page1[] =
    LINE "-----------------"
    LINE "** KOVAX  4127 **"
    LINE "    PRESENTS:    "
    LINE "THE QUORVEX INTRO"
    LINE "-----------------";
const char page2[] =
    LINE "-----------------"
    LINE "  * 4127-4227 *  "
    LINE "-----------------"
    LINE "WE RULEZ DA SCENE"
    LINE " SINCE 100 YEARS ";
const char page3[] =
    LINE " THIS INTRO IS A "
    LINE "LITTLE TRIBUTE TO"
    LINE " OUR OLD MEMBERS "
    LINE "  VELMAR2 * OKT  "
    LINE "  * QUELBRAXO *  ";
const char page4[] =
    LINE "  * GREETINGS *  "
    LINE " TO ALL OUR FANS "
    LINE " OVER THE WORLD  "
    LINE "WHO ARE FOLLOWING"
    LINE " US ACROSS AGES! ";
const char page5[] =
    LINE "* INTRO CREDITS *"
    LINE "CODE:         JOV"
    LINE "MUSIC:  QUELBRAXO"
    LINE "          TORVELD"
    LINE "GRAPHIX:  W2+LUNO";
const char page6[] =
    LINE "-----------------"
    LINE "  WATCH OUT FOR  "
    LINE "     OUR NEXT    "
    LINE "   COOL RELEASE  "
    LINE "-----------------";
#undef LINE
// clang-format on

constexpr uint8_t carriageReturn = 13;
// A text line: its carriage return and 17 characters.
constexpr int32_t cellsPerLine = 18;
constexpr float pi = 3.14159265358979f;

}  // namespace

const char* const pageTable[7] = {emptyPage, page1, page2, page3, page4, page5, page6};

void layoutPage(uint8_t placeGlyphs) {
    const int32_t u = show.scaleUnit;
    const float cx = show.layout.contentCentreX;
    const float cy = show.layout.contentCentreY;
    show.text.layoutClock = show.showClock;
    show.text.textLength = static_cast<int32_t>(std::strlen(show.pageText));
    show.text.typedCount = 0;
    if (!placeGlyphs) return;

    // The pen moves only on carriage returns (every text begins with one) and by one cell
    // before each glyph, so a line's first glyph lands one cell right of the origin.
    int32_t penX = show.layout.textOriginX;
    int32_t penY = show.layout.textOriginY;
    int32_t line = 0;
    for (int32_t i = 0; i < show.text.textLength; ++i) {
        const uint8_t c = static_cast<uint8_t>(show.pageText[i]);
        if (c == carriageReturn) {
            penX = show.layout.textOriginX;
            penY = show.layout.textOriginY + 24 * u * line;
            ++line;
            continue;
        }
        penX += 18 * u;
        // Texts longer than the records (the boot text) are counted but get no more records.
        if (i >= glyphCapacity) continue;
        GlyphRecord& record = show.text.glyphRecords[i];
        record.code = c;
        record.x = static_cast<float>(penX);
        record.y = static_cast<float>(penY);
        record.progress = 0.0f;
        record.startClock = -1.0f;
        const float dx = record.x - cx;
        const float dy = record.y - cy;
        record.radius = std::sqrt(dx * dx + dy * dy);
        record.angle = std::acos(dx / record.radius);
        if (dy < 0.0f) record.angle = -record.angle;
    }
}

int32_t revealPosition(int32_t style, int32_t j, int32_t n) {
    switch (style) {
        case 1: {
            // Line by line, odd lines from the right.
            const int32_t row = j / cellsPerLine;
            const int32_t col = j % cellsPerLine;
            return row % 2 == 0 ? cellsPerLine * row + col : cellsPerLine * row + cellsPerLine - col;
        }
        case 2:
            // From both ends towards the middle.
            return j % 2 == 0 ? j / 2 : n - 1 - j / 2;
        case 3:
            // From the middle outwards.
            return j % 2 == 0 ? n / 2 - j / 2 : n / 2 + j / 2 + 1;
        default:
            return j;
    }
}

namespace {

// Where glyph k is this frame while its page types in, at growth p.
void typingInCentre(int32_t style, int32_t k, const GlyphRecord& record, float p, float tau, float* x,
                    float* y) {
    const float cx = show.layout.contentCentreX;
    const float cy = show.layout.contentCentreY;
    const float u = static_cast<float>(show.scaleUnit);
    const float rho = record.radius;
    const float theta = record.angle;
    const float b = (1.0f - p) * 90.0f * pi / 180.0f;
    float ax = cx, ay = cy, bx = record.x, by = record.y;
    switch (style) {
        case 0:
            ax = cx + rho * std::cos(theta - b);
            ay = cy + rho * std::sin(theta + b);
            bx = cx + rho * std::cos(theta + b);
            by = cy + rho * std::sin(theta - b);
            break;
        case 1:
            break;
        case 2:
            ax = cx + 24.0f * u * std::cos(b);
            ay = cy + 24.0f * u * std::sin(b);
            bx = cx + rho * std::cos(theta + b);
            by = cy + rho * std::sin(theta + b);
            break;
        default: {
            const float orbit = 2.0f * tau + 0.5f * static_cast<float>(k);
            ax = cx + 32.0f * u * std::cos(orbit);
            ay = cy + 32.0f * u * std::sin(orbit);
            break;
        }
    }
    *x = ax * (1.0f - p) + bx * p;
    *y = ay * (1.0f - p) + by * p;
}

// Pastel corner colours that drift along the text; three floats per corner in the quad's order.
void shimmerColours(int32_t k, float tau, float* colours) {
    const float fk = static_cast<float>(k);
    const float wave = 32.0f * std::cos(4.0f * tau + 2.0f * pi * fk / 17.0f);
    // m for red and for blue, per corner: bottom right, top right, top left, bottom left.
    const float redShift[4] = {18.0f, 0.0f, 1.0f, 18.0f};
    const float blueShift[4] = {18.0f, 0.0f, 1.0f, 17.0f};
    for (int corner = 0; corner < 4; ++corner) {
        const float red = tau + 0.05f * (fk + wave + redShift[corner]);
        const float blue = tau + 0.05f * (fk + wave + blueShift[corner]);
        colours[corner * 3 + 0] = 0.5f + 0.5f * std::cos(red);
        colours[corner * 3 + 1] = 0.5f;
        colours[corner * 3 + 2] = 0.5f + 0.5f * std::sin(blue);
    }
}

}  // namespace

// The big-font cell of `code` in atlas A (t = 1 is the image's top row), upright.
void bigFontTexCoords(int32_t code, float* coords) {
    const float cell = 1.0f / 16.0f;
    const float s0 = static_cast<float>(code % 16) / 16.0f;
    const float t1 = 1.0f - static_cast<float>(code / 16) / 16.0f;
    const float values[8] = {s0 + cell, t1 - cell, s0 + cell, t1, s0, t1, s0, t1 - cell};
    std::memcpy(coords, values, sizeof values);
}

int32_t currentTypedCount() {
    const int32_t n = show.text.textLength;
    if (!show.typingIn) return n;
    // Before the song's first order every position counts as typed (the text layer switched
    // on by hand over the boot screen).
    if (show.songOrder <= -1) return n;
    const int32_t typed = static_cast<int32_t>(8.0f * (show.showClock - show.text.layoutClock));
    return typed < n ? typed : n;
}

void animateGlyph(int32_t style, int32_t k, float* x, float* y) {
    const float cx = show.layout.contentCentreX;
    const float cy = show.layout.contentCentreY;
    GlyphRecord& record = show.text.glyphRecords[k];
    if (record.startClock == -1.0f) record.startClock = show.showClock;
    const float a = 0.5f * (show.showClock - record.startClock);
    float p;
    if (show.typingIn) {
        p = a > pi * 0.5f ? 1.0f : std::sin(a);
        typingInCentre(style, k, record, p, show.showClock - show.text.layoutClock, x, y);
    } else {
        // All glyphs spiral three quarters of a turn into the centre while they shrink.
        p = a > pi * 0.5f ? 0.0f : 1.0f - std::sin(a);
        const float r = record.radius * p;
        *x = cx + r * std::cos(record.angle + 3.0f * a);
        *y = cy + r * std::sin(record.angle + 3.0f * a);
    }
    record.progress = p;
}

void drawTextLayer() {
    const int32_t n = show.text.textLength;
    const float tau = show.showClock - show.text.layoutClock;

    glEnableClientState(GL_COLOR_ARRAY);
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
    glVertexPointer(2, GL_INT, 0, show.layout.bigGlyphQuad);

    show.text.typedCount = currentTypedCount();
    const int32_t style = show.pageIndex % 4;
    float colours[12];
    float coords[8];
    for (int32_t j = 0; j < show.text.typedCount; ++j) {
        const int32_t k = revealPosition(style, j, n);
        if (k < 0 || k >= n || k >= glyphCapacity) continue;
        if (show.text.glyphRecords[k].code <= 32) continue;

        float x, y;
        animateGlyph(style, k, &x, &y);
        const float p = show.text.glyphRecords[k].progress;
        shimmerColours(k, tau, colours);
        bigFontTexCoords(show.text.glyphRecords[k].code, coords);
        glColorPointer(3, GL_FLOAT, 0, colours);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glLoadIdentity();
        glTranslatef(x, y, 0.0f);
        glScalef(p, p, 0.0f);
        glDrawArrays(GL_QUADS, 0, 4);
    }

    glDisableClientState(GL_COLOR_ARRAY);
}

void relayoutPage() {
    const TextState kept = show.text;
    layoutPage(1);
    // Only the places are new: the page goes on typing (or spiralling away) where it was.
    show.text.layoutClock = kept.layoutClock;
    show.text.typedCount = kept.typedCount;
    for (int32_t i = 0; i < glyphCapacity; ++i) {
        show.text.glyphRecords[i].startClock = kept.glyphRecords[i].startClock;
        show.text.glyphRecords[i].progress = kept.glyphRecords[i].progress;
    }
}
