// What the web GL layer's picture programs (scene.cpp, show_frames.cpp) share: the picture
// read back as a binary PPM, and in the web build the WebGL context made as the page makes
// it, with the chosen GL route told of it. Main thread only.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The current framebuffer's width x height picture as a binary PPM in `out` (top row first,
// as PPM keeps it; GL reads bottom first), through `rgba` (width * height * 4 bytes).
// Returns the PPM's size; `out` needs width * height * 3 + 32 bytes.
inline size_t readPicture(int32_t width, int32_t height, uint8_t* rgba, uint8_t* out) {
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const int header = std::snprintf(reinterpret_cast<char*>(out), 32, "P6\n%d %d\n255\n", width, height);
    uint8_t* p = out + header;
    for (int32_t y = height - 1; y >= 0; --y)
        for (int32_t x = 0; x < width; ++x, p += 3) std::memcpy(p, rgba + 4 * (y * width + x), 3);
    return static_cast<size_t>(p - out);
}

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/web/gl11.h"

// Makes the page's #canvas width x height pixels and a WebGL context as the show's page does
// (no alpha, no multisampling, a depth buffer), and current; false when the browser gives none. Built with
// GL_ON_EMULATION, Emscripten's legacy GL emulation is set up for it as the page does for
// its own context; otherwise the web layer starts afresh.
inline bool openWebContext(int32_t width, int32_t height) {
    if (emscripten_set_canvas_element_size("#canvas", width, height) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.antialias = false;
    attributes.depth = true;
    attributes.preserveDrawingBuffer = true;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
#ifdef GL_ON_EMULATION
    emscripten_run_script(
        "Module.useWebGL = true; Module.ctx = GLctx; GLImmediate.initted = false;"
        "Browser.moduleContextCreatedCallbacks.forEach(function(c) { c(); })");
#else
    glLayerForgetContext();
#endif
    return true;
}
#else
// Writes `bytes` of `data` to `path`; false with the reason on standard error.
inline bool writeFile(const char* path, const uint8_t* data, size_t bytes) {
    FILE* file = std::fopen(path, "wb");
    if (!file || std::fwrite(data, 1, bytes, file) != bytes || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}
#endif
