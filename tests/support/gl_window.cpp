/*
 * Opens an SDL window with a double-buffered OpenGL context and reads its back buffer for render
 * tests. The constructor stops at the first failing step and leaves context_ null, so ok() reports
 * the failure, and the destructor releases only what was made. Each read first finishes pending GL
 * work and sets byte packing, so the RGB rows carry no padding.
 */
#include "tests/support/gl_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <vector>

GlWindow::GlWindow(int width, int height) : width_(width), height_(height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("render test", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window) return;
    window_ = window;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return;
    context_ = context;
    SDL_GL_MakeCurrent(window, context);
    glReadBuffer(GL_BACK);
}

GlWindow::~GlWindow() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GlRgb GlWindow::pixel(int x, int y) const {
    unsigned char rgb[4] = {0, 0, 0, 0};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // GL counts rows from the bottom, so window row y is GL row height_ - 1 - y. In a 480-high
    // window, y = 0 reads GL row 479.
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

void GlWindow::savePpm(const char* path) const {
    std::vector<unsigned char> rows(static_cast<size_t>(width_) * height_ * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
    // Rows are written from the last GL row to the first, so the file starts at the top of the
    // window, as PPM expects.
    for (int y = height_ - 1; y >= 0; --y) std::fwrite(&rows[static_cast<size_t>(y) * width_ * 3], 1, width_ * 3, file);
    std::fclose(file);
}

void GlWindow::swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }
