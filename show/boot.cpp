#include "show/boot.h"

#include <GL/gl.h>

#include "show/gl_state.h"
#include "show/helpers.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "show/text.h"

// The console of the Vexitron home computer as it boots: notice, rights, release, the logo
// and the loading line. The "^" of line 0 is the small font's circled c. The logo's lines are
// padded with spaces to their fixed widths; the final "@" is the cell the cursor covers.
// clang-format off
#define LINE "\r"
const char bootText[] =
    LINE "Copyright ^ 1986 Vexitron Systems Inc"
    LINE "All Rights Reserved."
    LINE "Release 4.1"
    LINE
    LINE "    __ __  ____  __    __   ___   __  _"
    LINE "   / //_/ / __ \\ \\ \\  / /  /   \\  \\ \\/ /    "
    LINE "  /   (  / / / /  \\ \\/ /  / /\\  \\  )  (     "
    LINE " / /\\ \\ / /_/ /    \\  /  / ____ \\/ /\\ \\    "
    LINE "/_/  \\_\\\\____/      \\/  /_/   \\_\\_/  \\_\\  "
    LINE "============================================"
    LINE
    LINE "Loading & decrunching data..."
    LINE "@";
#undef LINE
// clang-format on

namespace {

constexpr float bootColour[3] = {0.25f, 0.3125f, 0.375f};
constexpr float white[3] = {1.0f, 1.0f, 1.0f};
constexpr float black[3] = {0.0f, 0.0f, 0.0f};
// The boot colour lifted by 64, 48 and 48 in 1/256 steps: a dim brown block on the grey-blue.
constexpr float cursorColour[3] = {(0.25f + 64.0f) / 256.0f, (0.3125f + 48.0f) / 256.0f,
                                   (0.375f + 48.0f) / 256.0f};
constexpr uint8_t carriageReturn = 13;
constexpr uint8_t cursorCode = 126;

// The title label of atlas A (its top-right 64 x 8 pixels), in the label quad's corner order.
constexpr float labelTexCoords[8] = {1.0f, 0.96875f, 1.0f, 1.0f, 0.75f, 1.0f, 0.75f, 0.96875f};

// Texture coordinates of the glyph being drawn; GL reads them at each draw.
float glyphTexCoords[8];

// Remainder of the next random value; its sign follows the value.
int32_t randomMod(int32_t n) {
    return randomNext() % n;
}

void setNoiseColour() {
    const float blue = static_cast<float>(randomMod(128) + 128) / 256.0f;
    const float green = static_cast<float>(randomMod(128) + 128) / 256.0f;
    const float red = static_cast<float>(randomMod(128) + 128) / 256.0f;
    glColor3f(red, green, blue);
}

struct BootRect {
    const float* colour;
    int32_t x, y, width, height;
};

}  // namespace

// The small-font cell of `code`: 8 x 8 pixels below image row 128 of atlas A. t runs above 1
// and reaches the cell through the atlas's repeat wrapping.
void smallFontTexCoords(int32_t code, float* coords) {
    const float cell = 1.0f / 32.0f;
    const float s0 = static_cast<float>(code % 16) / 32.0f;
    const float t1 = 1.0f - (static_cast<float>(code / 16) / 32.0f - 0.5f);
    coords[0] = s0 + cell;
    coords[1] = t1 - cell;
    coords[2] = s0 + cell;
    coords[3] = t1;
    coords[4] = s0;
    coords[5] = t1;
    coords[6] = s0;
    coords[7] = t1 - cell;
}

namespace {

// One band's rectangle inside the batch of drawNoiseBarLayer, wound as drawPixelQuad winds it,
// so a part of no width is culled as it would be there.
void noiseRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    glVertex2i(x + width, y);
    glVertex2i(x, y);
    glVertex2i(x, y + height);
    glVertex2i(x + width, y + height);
}

}  // namespace

void drawNoiseBarLayer() {
    const int32_t w = show.windowWidth;
    const int32_t h = show.layout.stripeHeight;
    // Split points lie on a 16-pixel grid; a window narrower than one cell has a single one.
    const int32_t gridCells = w / 16;

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glLoadIdentity();
    setNoiseColour();
    // Band i covers rows (i - 1) h .. i h: band 0 lies above the window and bands below it use
    // up random values unseen, so the picture depends on the window height only. The bands
    // that show go to GL as one batch; the others only take their random values.
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < show.windowHeight; ++i) {
        const int32_t top = (i - 1) * h;
        const bool shows = top < show.windowHeight && top + h > 0;
        if (randomMod(4) != 0) {
            if (shows) noiseRect(0, top, w, h);
            continue;
        }
        if (randomMod(4) == 0) setNoiseColour();
        const int32_t split = gridCells > 0 ? 16 * randomMod(gridCells) : 0;
        // A split at or left of 0 gives the left part no width; culling drops it.
        if (shows) noiseRect(0, top, split, h);
        if (randomMod(8) == 0) setNoiseColour();
        if (shows) noiseRect(split, top, w - split, h);
    }
    glEnd();
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

void drawBootLayer() {
    const int32_t u = show.scaleUnit;
    const int32_t w = show.windowWidth;
    const int32_t h = show.windowHeight;
    // Half-unit positions truncate: 26.5u is 53 at u = 2 and 79 at u = 3.
    const auto half = [u](int32_t twice) { return twice * u / 2; };

    // The window frame: title bar with its gadgets, borders and the sizing gadget.
    const BootRect rects[22] = {
        {white, 0, 0, w - half(53), 10 * u},                  // title bar
        {white, w - half(51), 0, 11 * u, 10 * u},             // first gadget box
        {white, w - half(27), 0, 11 * u, 10 * u},             // second gadget box
        {white, w - half(3), 0, half(3), 10 * u},             // right end of the title bar
        {white, 0, 10 * u, u, h - 10 * u},                    // left border
        {white, w - u, 10 * u, u, h - 10 * u},                // right border
        {white, u, h - u, w - 2 * u, u},                      // bottom border
        {bootColour, u, u, 32 * u, 8 * u},                    // ground of the title label
        {bootColour, half(69), 2 * u, w - half(125), 2 * u},  // upper drag stripe
        {bootColour, half(69), 6 * u, w - half(125), 2 * u},  // lower drag stripe
        {bootColour, w - half(49), u, 7 * u, 6 * u},          // first gadget: rear square
        {white, w - half(47), 2 * u, 5 * u, 4 * u},           // its inside
        {black, w - half(45), 3 * u, 7 * u, 6 * u},           // first gadget: front square
        {black, w - half(25), u, 7 * u, 6 * u},               // second gadget: rear square
        {bootColour, w - half(21), 2 * u, 7 * u, 7 * u},      // second gadget: front square
        {white, w - half(19), 3 * u, 5 * u, 5 * u},           // its inside
        {white, w - 8 * u, h - 9 * u, 7 * u, 8 * u},          // sizing gadget
        {bootColour, w - 7 * u, h - 8 * u, 6 * u, 7 * u},
        {white, w - 4 * u, h - 8 * u, 4 * u, 2 * u},
        {white, w - 7 * u, h - 5 * u, 2 * u, 5 * u},
        {white, w - 6 * u, h - 7 * u, u, u},
        {white, w - 4 * u, h - 5 * u, 2 * u, 3 * u},
    };

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    for (const BootRect& rect : rects) {
        glColor3fv(rect.colour);
        drawPixelQuad(rect.x, rect.y, rect.width, rect.height);
    }

    // Added to its boot-coloured ground, the label's white strip saturates and its dark
    // letters let the ground show through.
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3fv(white);
    glLoadIdentity();
    glVertexPointer(2, GL_INT, 0, show.layout.labelQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, labelTexCoords);
    glDrawArrays(GL_QUADS, 0, 4);

    // The boot layer only runs before the song's first order, when the whole text counts as
    // typed; the pen moves on carriage returns only, and the text begins with one.
    glVertexPointer(2, GL_INT, 0, show.layout.smallGlyphQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, glyphTexCoords);
    show.text.typedCount = show.text.textLength;
    int32_t column = 0;
    int32_t line = -1;
    int32_t penX = 2 * u;
    int32_t penY = 15 * u + 8 * u * line;
    for (int32_t i = 1; i <= show.text.typedCount; ++i) {
        uint8_t c = static_cast<uint8_t>(show.pageText[i - 1]);
        ++column;
        // The last typed position shows the cursor in place of its own character.
        if (i == show.text.typedCount) c = cursorCode;
        if (c > 32) {
            glLoadIdentity();
            glTranslatef(static_cast<float>(penX + 4 * u * column), static_cast<float>(penY), 0.0f);
            smallFontTexCoords(c, glyphTexCoords);
            if (c == cursorCode) glColor3fv(cursorColour);
            glDrawArrays(GL_QUADS, 0, 4);
            if (c == cursorCode) glColor3fv(white);
        }
        if (c == carriageReturn) {
            column = 0;
            ++line;
            penX = 2 * u;
            penY = 15 * u + 8 * u * line;
        }
    }
}
