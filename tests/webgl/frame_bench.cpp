// How fast a frame shaped like the show's busiest one draws on a web GL route: the tunnel's
// 1,024 sprites as textured quads with colour arrays in perspective, 220 glyphs of the
// read-out drawn one quad at a time after a glTranslatef each, and two full-window quads (the
// flash and the scanline filter). Only calls both routes take (float arrays, generated texture
// names, RGB bytes), so the same source runs on the web layer and on Emscripten's legacy GL
// emulation. frame_bench.py builds and runs it in chromium; the page logs one line
// "frame_bench: ..." with the figures. -DNO_SPRITES or -DNO_GLYPHS leaves a part out, to see
// what each costs.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tests/webgl/harness.h"

namespace {

constexpr int32_t width = 640, height = 480;
constexpr int32_t spriteCount = 1024, glyphCount = 220;
constexpr int32_t framesPerRun = 120;

float positions[spriteCount * 4 * 3], texCoords[spriteCount * 4 * 2], colours[spriteCount * 4 * 3];
GLuint atlas;

void makeAtlas() {
    static uint8_t rgb[256 * 256 * 3];
    for (int32_t i = 0; i < 256 * 256; ++i) {
        const int32_t x = i % 256, y = i / 256;
        rgb[3 * i] = static_cast<uint8_t>(x ^ y), rgb[3 * i + 1] = static_cast<uint8_t>(x),
                rgb[3 * i + 2] = 90;
    }
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The sprites of frame `frame`, rebuilt each frame on the processor as the show does.
void buildSprites(int32_t frame) {
    for (int32_t i = 0; i < spriteCount; ++i) {
        const float z = -2.0f - std::fmod(static_cast<float>(i * 7 + frame), 60.0f);
        const float x = std::sin(static_cast<float>(i)) * 20.0f,
                    y = std::cos(static_cast<float>(i) * 1.3f) * 20.0f;
        const float s = i < 768 ? 0.25f : 3.0f;
        const float corners[8] = {-s, -s, s, -s, s, s, -s, s};
        for (int32_t k = 0; k < 4; ++k) {
            float* p = positions + 12 * i + 3 * k;
            p[0] = x + corners[2 * k], p[1] = y + corners[2 * k + 1], p[2] = z;
            texCoords[8 * i + 2 * k] = corners[2 * k] > 0 ? 0.25f : 0.0f;
            texCoords[8 * i + 2 * k + 1] = corners[2 * k + 1] > 0 ? 0.25f : 0.0f;
            float* c = colours + 12 * i + 3 * k;
            c[0] = c[1] = c[2] = 0.5f;
        }
    }
}

void drawFrame(int32_t frame) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, atlas);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, static_cast<double>(width) / height, 0.5, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    buildSprites(frame);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glColorPointer(3, GL_FLOAT, 0, colours);
#ifndef NO_SPRITES
    glDrawArrays(GL_QUADS, 0, spriteCount * 4);
#endif
    glDisableClientState(GL_COLOR_ARRAY);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, width, height, 0.0);
    glMatrixMode(GL_MODELVIEW);
    static const float glyph[8] = {8, 0, 0, 0, 0, 8, 8, 8};
    glVertexPointer(2, GL_FLOAT, 0, glyph);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.25f, 0.25f, 0.25f);
#ifndef NO_GLYPHS
    for (int32_t i = 0; i < glyphCount; ++i) {
        float coords[8];
        const float s = static_cast<float>(i % 16) / 16.0f, t = static_cast<float>(i / 16) / 16.0f;
        const float cell[8] = {s + 0.0625f, t, s, t, s, t + 0.0625f, s + 0.0625f, t + 0.0625f};
        for (int32_t k = 0; k < 8; ++k) coords[k] = cell[k];
        glLoadIdentity();
        glTranslatef(static_cast<float>(16 + 9 * (i % 17)), static_cast<float>(16 + 12 * (i / 17)), 0.0f);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glDrawArrays(GL_QUADS, 0, 4);
    }
#endif

    static const float screen[8] = {width, 0, 0, 0, 0, height, width, height};
    static const float rows[8] = {1, 0, 0, 0, 0, 1, 1, 1};
    glLoadIdentity();
    glVertexPointer(2, GL_FLOAT, 0, screen);
    glTexCoordPointer(2, GL_FLOAT, 0, rows);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.1f, 0.1f, 0.1f);
    glDrawArrays(GL_QUADS, 0, 4);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDrawArrays(GL_QUADS, 0, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Runs of frames, each ended by reading a pixel back so the browser has drawn them all.
int32_t runsLeft = 5;
int32_t frameNumber;
double best = 1e30, total, submitBest = 1e30;

EM_BOOL runOnce(double, void*) {
    uint8_t pixel[4];
    const double start = emscripten_get_now();
    for (int32_t i = 0; i < framesPerRun; ++i) drawFrame(frameNumber++);
    // The calls alone: what the page's main thread spends before the browser draws.
    const double submitted = (emscripten_get_now() - start) / framesPerRun;
    submitBest = submitted < submitBest ? submitted : submitBest;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const double ms = (emscripten_get_now() - start) / framesPerRun;
    best = ms < best ? ms : best;
    total += ms;
    if (--runsLeft > 0) return EM_TRUE;
    std::printf(
        "frame_bench: %d x %d, %.2f ms a frame at best (%.0f frames/s), %.2f ms on average of 5 runs of %d; "
        "the calls alone %.2f ms at best\n",
        width, height, best, 1000.0 / best, total / 5.0, framesPerRun, submitBest);
    return EM_FALSE;
}

}  // namespace

int main() {
    if (!openWebContext(width, height)) {
        std::printf("frame_bench: no WebGL context\n");
        return 1;
    }
    glViewport(0, 0, width, height);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    makeAtlas();
    emscripten_request_animation_frame_loop(runOnce, nullptr);
    return 0;
}
