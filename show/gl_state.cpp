#include "show/gl_state.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/resources.h"
#include "show/timer.h"
#include "show/show_state.h"
#include "show/text.h"
#include "show/tunnel.h"

bool initGl(uint8_t placeGlyphs) {
    // The layers cover each other in drawing order, so depth testing stays off; the depth
    // buffer is still cleared and written so nothing depends on leftovers.
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);

    // Every quad of the show winds counter-clockwise on screen; back faces never show.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Vertex and texture-coordinate arrays stay on for the program's life; only the colour
    // array is switched per layer.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    // Fog swallows the far half of the tunnel; nothing else lies far enough away to be fogged.
    const GLfloat fogColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, tunnelDepth * 0.5f);
    glFogf(GL_FOG_END, tunnelDepth);
    glFogfv(GL_FOG_COLOR, fogColour);
    glEnable(GL_FOG);

    loadTexture(atlasA, GL_REPEAT, GL_NEAREST);
    loadTexture(atlasB, GL_CLAMP, GL_LINEAR);
    // The tunnel cuts its larger sprites to the lit part of their pictures.
    setUpTunnelGl();

    // The new context starts with GL's defaults and atlas B bound by the last upload: it must
    // draw as the show believes (wireframe or not) from its first frame.
    applyDrawingMode();

    // The timer belongs to the display; a set-up run again on a live display replaces it.
    if (show.timer) destroyTimer(show.timer);
    show.timer = createTimer();
    if (!show.timer) return false;

    seedTunnel();
    layoutPage(placeGlyphs);
    return true;
}

void applyDrawingMode() {
    glPolygonMode(GL_FRONT, show.textured ? GL_FILL : GL_LINE);
    glBindTexture(GL_TEXTURE_2D, show.textured ? atlasA : 0);
}

void loadTexture(int32_t id, int32_t wrap, int32_t filter) {
    PlatformBitmap bitmap;
    // A missing bitmap leaves the name without an image: layers that bind it draw untextured.
    if (!platformLoadBitmap(id, &bitmap)) return;

    // Rows arrive bottom-up and padded to 4 bytes, exactly as a BMP stores them, so t = 0 is
    // the picture's bottom row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
    glTexImage2D(GL_TEXTURE_2D, 0, 3, bitmap.width, bitmap.height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                 bitmap.pixels);
    // The filters are not mipmap filters: the levels are built but only level 0 is sampled.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, bitmap.width, bitmap.height, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                      bitmap.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    platformFreeBitmap(&bitmap);
}

void setPerspective(int32_t width, int32_t height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(show.fieldOfView, static_cast<GLdouble>(width) / static_cast<GLdouble>(height), nearPlane,
                   farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setOrtho(int32_t width, int32_t height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom = height and top = 0: one unit per pixel, origin top-left, y down.
    gluOrtho2D(0.0, width, height, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void drawPixelQuad(int32_t x, int32_t y, int32_t width, int32_t height) {
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2i(x + width, y);
    glVertex2i(x, y);
    glVertex2i(x, y + height);
    glVertex2i(x + width, y + height);
    glEnd();
}
