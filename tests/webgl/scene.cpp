// A small scene drawn with the GL 1.1 calls the show makes, the way it makes them, to hold the
// web layer's picture against Mesa's desktop GL.
//
// Built twice from this file: for the desktop against Mesa (a surfaceless EGL context; writes
// the picture as a binary PPM to the path given), and with emcc against the web layer (draws
// into the page's canvas and puts the picture, base64 PPM, into the element #picture, or
// "failed: ..." when a read-back check fails). scene_check.py builds both, runs the page in
// chromium and compares. The checks of state read back (texture images, levels, enables)
// run in both builds and fail the picture when wrong.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/webgl/harness.h"

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

namespace {

constexpr int32_t sceneWidth = 320, sceneHeight = 240;
// Bound without glGenTextures, as the show does; Emscripten's emulation only binds names it
// generated, so its build asks for two.
GLuint checkerName = 309, glowName = 312;

// A 64 x 64 picture as a BMP keeps it: BGR, bottom row first, rows padded to 4 bytes (they
// are 192 bytes, so no padding), with a border of `edge` and a pattern inside.
void makeImage(uint8_t* bgr, int32_t size, bool glow) {
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            uint8_t* p = bgr + 3 * (y * size + x);
            if (glow) {
                // A soft round glow on black, black at the edges like the show's clamped atlas.
                const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
                const float v = std::fmax(0.0f, 1.0f - 2.2f * std::sqrt(dx * dx + dy * dy));
                p[0] = static_cast<uint8_t>(255 * v), p[1] = static_cast<uint8_t>(160 * v * v), p[2] = 40;
                if (x == 0 || y == 0 || x == size - 1 || y == size - 1) p[0] = p[1] = p[2] = 0;
            } else {
                // Red-blue checks with a green bottom row, so a flipped or swapped upload shows.
                const bool on = ((x / 8) + (y / 8)) % 2 == 0;
                p[0] = on ? 220 : 30, p[1] = y < 4 ? 200 : 40, p[2] = on ? 30 : 230;
            }
        }
}

uint8_t checkerImage[64 * 64 * 3], glowImage[64 * 64 * 3];

// Reasons a read-back check failed, empty when all held.
char failure[256];

void expect(bool held, const char* what) {
    if (!held && !failure[0]) std::snprintf(failure, sizeof failure, "%s", what);
}

#ifdef GL_ON_EMULATION
// Emscripten's legacy GL emulation takes no BGR bytes and has no gluBuild2DMipmaps, no
// glGetTexLevelParameteriv and no glGetTexImage: for measuring what it draws, this build
// uploads RGB level 0 only and skips the read-back.
void uploadImage(uint8_t* bgr) {
    for (int32_t i = 0; i < 64 * 64; ++i) {
        const uint8_t blue = bgr[3 * i];
        bgr[3 * i] = bgr[3 * i + 2];
        bgr[3 * i + 2] = blue;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, bgr);
}
#else
void uploadImage(uint8_t* bgr) {
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 64, 64, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 64, 64, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
}
#endif

void loadTextures() {
#ifdef GL_ON_EMULATION
    GLuint generated[2];
    glGenTextures(2, generated);
    checkerName = generated[0], glowName = generated[1];
#endif
    makeImage(checkerImage, 64, false);
    makeImage(glowImage, 64, true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Like the show's atlases: one nearest and repeated, one linear and clamped.
    const GLuint names[2] = {checkerName, glowName};
    uint8_t* images[2] = {checkerImage, glowImage};
    const GLint filters[2] = {GL_NEAREST, GL_LINEAR}, wraps[2] = {GL_REPEAT, GL_CLAMP};
    for (int32_t i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        uploadImage(images[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filters[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wraps[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wraps[i]);
    }

#ifndef GL_ON_EMULATION
    // Reading back: the size, and level 0 as RGB rows in the order they were given.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    expect(width == 64 && height == 64, "texture level size");
    static uint8_t rgb[64 * 64 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    bool same = true;
    for (int32_t i = 0; i < 64 * 64; ++i)
        same = same && rgb[3 * i] == glowImage[3 * i + 2] && rgb[3 * i + 1] == glowImage[3 * i + 1] &&
               rgb[3 * i + 2] == glowImage[3 * i];
    expect(same, "texture image read back");
#endif
    expect(glIsTexture(glowName) && !glIsTexture(4000), "texture names");
}

// Fogged, textured quads at several depths in perspective, colours per vertex.
void drawFoggedQuads() {
    glViewport(0, 0, sceneWidth, sceneHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(sceneWidth) / sceneHeight, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    const GLfloat fogColour[4] = {0.1f, 0.0f, 0.2f, 1.0f};
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, 4.0f);
    glFogf(GL_FOG_END, 30.0f);
    glFogfv(GL_FOG_COLOR, fogColour);
    glEnable(GL_FOG);
    expect(glIsEnabled(GL_FOG), "fog enable read back");
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, checkerName);
    glDisable(GL_BLEND);
    // A floor running from near to far in three lanes, one for each fog mode: the fog deepens
    // along each by the mode's own curve. The left lane keeps the mode a context starts with
    // (GL_EXP), which a program that enables fog without choosing a mode gets.
    static const float floor[12] = {-2.0f, -3.0f, -2.0f,  2.0f,  -3.0f, -2.0f,
                                    2.0f,  -3.0f, -40.0f, -2.0f, -3.0f, -40.0f};
    static const float floorCoords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 8.0f, 0.0f, 8.0f};
    static const float floorColours[12] = {1, 1, 1, 1, 1, 0.5f, 0.5f, 1, 1, 1, 1, 1};
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, floor);
    glTexCoordPointer(2, GL_FLOAT, 0, floorCoords);
    glColorPointer(3, GL_FLOAT, 0, floorColours);
    struct Lane {
        GLint mode;  // 0: the mode as the context starts
        GLfloat density;
    };
    const Lane lanes[3] = {{0, 0.08f}, {GL_EXP2, 0.05f}, {GL_LINEAR, 0.5f}};
    for (int32_t i = 0; i < 3; ++i) {
        if (lanes[i].mode) glFogi(GL_FOG_MODE, lanes[i].mode);
        glFogf(GL_FOG_DENSITY, lanes[i].density);
        glLoadIdentity();
        glTranslatef(-4.0f + 4.0f * i, 0.0f, 0.0f);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    // Glows at three depths, added, through the clamped linear texture.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, glowName);
    static const float glowQuad[8] = {-1.5f, -1.5f, 1.5f, -1.5f, 1.5f, 1.5f, -1.5f, 1.5f};
    static const float glowCoords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    glVertexPointer(2, GL_FLOAT, 0, glowQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, glowCoords);
    const float depths[3] = {-5.0f, -12.0f, -24.0f};
    for (int32_t i = 0; i < 3; ++i) {
        glLoadIdentity();
        glTranslatef(-2.5f + 2.5f * i, 1.0f, depths[i]);
        glColor3f(1.0f, 0.9f, 0.8f);
        glDrawArrays(GL_QUADS, 0, 4);
    }
    glDisable(GL_FOG);
}

// The 2D layers: pixel units, origin top-left, y down.
void setOrtho() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, sceneWidth, sceneHeight, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A quad in pixels whose colour is the texel's, through GL_REPLACE.
void drawReplacedQuad(const GLint* corners, const float* coords) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glVertexPointer(2, GL_INT, 0, corners);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_QUADS, 0, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void drawFlatLayers() {
    setOrtho();
    // Shaded strips: source times source colour plus destination times source alpha.
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_COLOR_ARRAY);
    glBlendFunc(GL_SRC_COLOR, GL_SRC_ALPHA);
    static const GLint strips[16] = {320, 150, 0, 150, 0, 170, 320, 170, 320, 190, 0, 190, 0, 200, 320, 200};
    static const float stripColours[32] = {0.0f, 0.2f, 0.6f, 0.5f, 0.0f, 0.2f, 0.6f, 0.5f, 0,    0,    0,
                                           1,    0,    0,    0,    1,    0.6f, 0.0f, 0.0f, 0.2f, 0.6f, 0.0f,
                                           0.0f, 0.2f, 0,    0,    0,    1,    0,    0,    0,    1};
    glVertexPointer(2, GL_INT, 0, strips);
    glColorPointer(4, GL_FLOAT, 0, stripColours);
    glDrawArrays(GL_QUADS, 0, 8);
    glDisableClientState(GL_COLOR_ARRAY);

    // Opaque bars through immediate quads.
    glDisable(GL_BLEND);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2i(320, 0);
    glVertex2i(0, 0);
    glVertex2i(0, 14);
    glVertex2i(320, 14);
    glEnd();
    const float blue[3] = {0.2f, 0.3f, 0.9f};
    glColor3fv(blue);
    glBegin(GL_QUADS);
    glVertex2i(320, 14);
    glVertex2i(0, 14);
    glVertex2i(0, 16);
    glVertex2i(320, 16);
    glEnd();

    // A textured, scaled and translated quad added on top, clipped by a scissor box.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, checkerName);
    glEnable(GL_SCISSOR_TEST);
    glScissor(20, 100, 100, 60);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    expect(box[0] == 20 && box[1] == 100 && box[2] == 100 && box[3] == 60, "scissor box read back");
    static const GLint glyph[8] = {16, 0, 0, 0, 0, 16, 16, 16};
    static const float glyphCoords[8] = {0.25f, 1.0f, 0.0f, 1.0f, 0.0f, 0.75f, 0.25f, 0.75f};
    glVertexPointer(2, GL_INT, 0, glyph);
    glTexCoordPointer(2, GL_FLOAT, 0, glyphCoords);
    glColor3f(0.5f, 0.5f, 0.5f);
    glPushMatrix();
    glTranslatef(10.0f, 60.0f, 0.0f);
    glScalef(4.0f, 4.0f, 0.0f);
    glDrawArrays(GL_QUADS, 0, 4);
    glPopMatrix();
    glDisable(GL_SCISSOR_TEST);

    // The scanline filter: the texel with the colour's alpha, times what is there.
    glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    static const GLint right[8] = {320, 0, 200, 0, 200, 240, 320, 240};
    static const float rows[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.875f, 0.5f, 1.875f};
    drawReplacedQuad(right, rows);
}

// Outlines as F2 draws them: untextured, front faces as lines; a back face stays culled.
void drawWireframe() {
    setOrtho();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT, GL_LINE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.9f, 0.9f, 0.2f);
    // y runs down, so this order winds counter-clockwise on screen.
    static const GLint quads[16] = {140, 180, 100, 180, 100, 230, 140, 230,
                                    // wound the other way: culled
                                    150, 180, 190, 180, 190, 230, 150, 230};
    glVertexPointer(2, GL_INT, 0, quads);
    glDrawArrays(GL_QUADS, 0, 8);
    // Indexed triangles, a fan of a pentagon: each triangle's three edges.
    static const float pentagon[12] = {250, 205, 280, 195, 270, 225, 230, 225, 220, 195, 0, 0};
    static const uint16_t fan[9] = {0, 1, 4, 0, 4, 3, 0, 3, 2};
    glVertexPointer(2, GL_FLOAT, 0, pentagon);
    glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT, fan);
    glPolygonMode(GL_FRONT, GL_FILL);
    glDisable(GL_CULL_FACE);
}

// As the tunnel's reduced clouds: part of the picture copied into an RGBA texture of a size
// that is no power of two, from a drawing buffer without alpha, and drawn back stretched,
// opaque, through GL_REPLACE.
void drawCopiedPicture() {
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 90, 60, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 10, 130, 90, 60);
    setOrtho();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0.2f, 0.2f, 0.2f, 0.0f);
    static const GLint corner[8] = {310, 20, 220, 20, 220, 110, 310, 110};
    static const float whole[8] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    drawReplacedQuad(corner, whole);
    glEnable(GL_BLEND);
    glDeleteTextures(1, &copy);
    expect(!glIsTexture(copy), "deleted texture name");
}

void drawScene() {
    glClearColor(0.05f, 0.1f, 0.15f, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    loadTextures();
    drawFoggedQuads();
    drawFlatLayers();
    drawWireframe();
    drawCopiedPicture();
#ifndef GL_ON_EMULATION
    // The emulation fails several of the calls (see scene_check.py); its picture shows how.
    expect(glGetError() == GL_NO_ERROR, "GL error");
#endif
}

uint8_t pixels[sceneWidth * sceneHeight * 4];
uint8_t ppm[sceneWidth * sceneHeight * 3 + 32];

}  // namespace

#ifdef __EMSCRIPTEN__
// The page reads the outcome through these after main has run.
size_t pictureBytes;

extern "C" EMSCRIPTEN_KEEPALIVE const char* sceneFailure() {
    return failure;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* scenePicture() {
    return ppm;
}

extern "C" EMSCRIPTEN_KEEPALIVE size_t scenePictureBytes() {
    return pictureBytes;
}

int main() {
    if (!openWebContext(sceneWidth, sceneHeight)) {
        std::snprintf(failure, sizeof failure, "no WebGL context");
        return 1;
    }
    drawScene();
    pictureBytes = readPicture(sceneWidth, sceneHeight, pixels, ppm);
    return 0;
}
#else
#include "platform/headless/headless_gl.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.ppm\n", argv[0]);
        return 2;
    }
    char reason[256];
    PlatformHeadlessGl* gl = platformOpenHeadlessGl(sceneWidth, sceneHeight, reason, sizeof reason);
    if (!gl) {
        std::fprintf(stderr, "no GL context: %s\n", reason);
        return 1;
    }
    drawScene();
    const size_t bytes = readPicture(sceneWidth, sceneHeight, pixels, ppm);
    platformCloseHeadlessGl(gl);
    if (failure[0]) {
        std::fprintf(stderr, "failed: %s\n", failure);
        return 1;
    }
    return writeFile(argv[1], ppm, bytes) ? 0 : 1;
}
#endif
