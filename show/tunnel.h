// The star tunnel: a field of 1,024 additive sprites from atlas B (blue and green stars, red
// flares, clouds, white glows) flown through under the perspective projection. Defines the sprite
// field (kept in the show state as show.sprites), seeded from the shared random generator by
// seedTunnel (called by initGl at every display creation) and drawn by drawTunnelLayer (called
// by drawFrame while tunnelOn is set).
//
// The whole field is drawn in one batch: the processor places every sprite (roll, sway, class
// transform) and GL draws the lot from one set of arrays. Sprites that cannot light a pixel
// (beyond the fog's end, behind the near plane) are left out, and the larger pictures are drawn
// as outlines cut to the part of the picture that is not black: everything the sprites add to
// the screen stays, the pixels they would only add nothing to are not visited. In tall windows
// the clouds, soft and magnified, are drawn smaller (half or a quarter of the window's size)
// and stretched over the window.
//
// Units: depth units (the tunnel depth D is 32; the viewer at z = 0 looks down -z), degrees
// for the roll, show-clock radians for time. Main thread only.
#pragma once
#include <cstdint>

constexpr int32_t spriteCapacity = 1024;

// The classes follow one another from sprite 0; the white glows take the rest.
constexpr int32_t blueStarCount = 512;
constexpr int32_t greenStarCount = 256;
constexpr int32_t redFlareCount = 32;
constexpr int32_t cloudCount = 16;
constexpr int32_t firstGreenStar = blueStarCount;
constexpr int32_t firstRedFlare = firstGreenStar + greenStarCount;
constexpr int32_t firstCloud = firstRedFlare + redFlareCount;
constexpr int32_t firstWhiteGlow = firstCloud + cloudCount;

// The sprite field, the show state's `sprites`.
struct SpriteField {
    float spriteX[spriteCapacity];
    float spriteY[spriteCapacity];
    float spriteZ[spriteCapacity];  // base depth; drawn at travel + spriteZ
    float spriteSizeSeed[spriteCapacity];
};

void seedTunnel();
void drawTunnelLayer();

// The six pictures of atlas B that the sprites show.
enum SpritePicture : int32_t {
    PICTURE_BLUE_STAR,
    PICTURE_GREEN_STAR,
    PICTURE_RED_FLARE,
    PICTURE_WHITE_GLOW,
    PICTURE_CLOUD_1,
    PICTURE_CLOUD_2,
    PICTURE_COUNT
};

// The part of a picture that can light a pixel: a convex outline, counter-clockwise, in the
// sprite quad's units (x, y within -0.25..0.25), with each point's texture coordinates. Cut
// from the full quad by the picture's bounds along the axes and the diagonals, widened by the
// reach of linear filtering, so every pixel outside samples only black texels.
constexpr int32_t maxOutlinePoints = 12;
struct SpriteOutline {
    int32_t count;  // 0: the picture is all black and adds nothing
    float x[maxOutlinePoints], y[maxOutlinePoints];
    float s[maxOutlinePoints], t[maxOutlinePoints];
};

// What the tunnel keeps of the current display's GL set-up: the outlines of the pictures as
// drawn now (the full quads until fitted to atlas B) and the clouds' reduced picture, which is
// copied from the back buffer into a texture of its size.
struct TunnelPictures {
    uint8_t outlinesFitted;
    SpriteOutline outlines[PICTURE_COUNT];
    uint32_t cloudTexture;  // a texture of the display's context; 0 until made for it
    int32_t cloudWidth, cloudHeight;
};

// The full quad of a picture with its texture coordinates, as the untextured (wireframe)
// sprites are drawn.
SpriteOutline spriteQuadOutline(int32_t picture);
// Fits the outline of every picture to atlas B's texels: `rgb` holds width x height texels,
// three bytes each, rows from t = 0 up, tightly packed. Null pixels give the full quads.
void fitSpriteOutlines(const uint8_t* rgb, int32_t width, int32_t height);
// The tunnel's part of a display's GL set-up, after the atlases are loaded: reads atlas B
// back and fits the outlines to it (without an image there, the full quads stay), and forgets
// the reduced cloud picture of an earlier display.
void setUpTunnelGl();
const SpriteOutline& spriteOutline(int32_t picture);

// The depth sprite i is drawn at for a travel; a sprite that has passed the viewer (z > 0) is
// moved D units back for the frames that follow, and this one still returns the old depth.
float advanceSprite(int32_t i, float travel);
// Grey level of a flare or glow at depth z: 1 until its last 4 units, then down to 0.
float spriteFade(float z);
// Colour of cloud j (0..15) at depth z for a travel: red, green, blue into rgb.
void cloudColour(int32_t j, float z, float travel, float* rgb);

// How many times smaller than a window `windowHeight` rows tall the clouds are drawn before
// they are stretched over it: 1 (drawn at full size), 2 or 4.
int32_t cloudPictureDivisor(int32_t windowHeight);

// Rows of the clouds' reduced picture, `pictureHeight` rows tall, from the bottom, that
// stretching it over a window `windowHeight` rows tall reads for window rows
// windowFirst..windowEnd - 1 (from the bottom), with linear filtering and one row to spare
// on each side; a count of 0 for no rows.
struct PictureRows {
    int32_t first, count;
};
PictureRows cloudRowsFor(int32_t windowFirst, int32_t windowEnd, int32_t windowHeight, int32_t pictureHeight);
