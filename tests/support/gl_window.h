// A real OpenGL window for render tests: an SDL window of a given client size with a
// double-buffered compatibility context current on the calling thread, and read-back of the
// back buffer in window pixels (origin top-left, y down), as a person would see it after the
// swap. Needs a display (the test command starts Xvfb).
#pragma once
#include <cstdint>

struct GlRgb {
    int r, g, b;
};

class GlWindow {
public:
    GlWindow(int width, int height);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The back buffer's colour at window pixel (x, y), y counted from the top.
    GlRgb pixel(int x, int y) const;
    // Writes the back buffer to a binary PPM (for looking at a failing picture).
    void savePpm(const char* path) const;
    void swap();

private:
    int width_;
    int height_;
    void* window_ = nullptr;
    void* context_ = nullptr;
};
