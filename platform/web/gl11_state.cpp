// The web GL layer's state record and errors, the enables, fog, the texture environment, the
// polygon modes and the pixel store that WebGL has no counterpart for, and the state WebGL
// keeps as GL does, handed on.
#include <cstdlib>

#include "platform/web/gl11.h"
#include "platform/web/gl11_private.h"

namespace gl11 {

// Constant-initialised: GL's defaults hold before any code runs.
constinit Layer layer{};

// Once an error is held, later ones are dropped until glGetError clears it, so the caller sees the
// first failure and not the most recent.
void fail(GLenum error) {
    if (layer.fixed.error == GL_NO_ERROR) layer.fixed.error = error;
}

}  // namespace gl11

using namespace gl11;

// Every heap block the record owns is freed first, because the assignment below drops these
// pointers; unused texture slots hold null, which std::free ignores.
void glLayerForgetContext() {
    for (TextureRecord& record : layer.textures.records) std::free(record.pixels);
    std::free(layer.staging.vertices);
    std::free(layer.staging.indices);
    std::free(layer.immediate.vertices);
    // The fresh record has pipeline.ready false and every program object 0, so preparePipeline
    // makes the buffers again and each program compiles again on its next use.
    layer = Layer{};
}

extern "C" {

// The layer's own error comes first, and WebGL's queue is left untouched in that case. For
// example, with GL_INVALID_ENUM held here and GL_INVALID_VALUE pending in WebGL, the first call
// returns GL_INVALID_ENUM and the next returns GL_INVALID_VALUE.
GLenum glGetError() {
    const GLenum own = layer.fixed.error;
    layer.fixed.error = GL_NO_ERROR;
    return own != GL_NO_ERROR ? own : emscripten_glGetError();
}

// Texturing and fog are only flags read when a draw chooses its program, and they never reach
// WebGL. Every other capability is passed on.
void glEnable(GLenum cap) {
    if (cap == GL_TEXTURE_2D)
        layer.fixed.texturing = true;
    else if (cap == GL_FOG)
        layer.fixed.fog = true;
    else {
        // Culling is both recorded and passed on, because faces drawn as lines are culled by the
        // layer itself.
        if (cap == GL_CULL_FACE) layer.fixed.culling = true;
        emscripten_glEnable(cap);
    }
}

void glDisable(GLenum cap) {
    if (cap == GL_TEXTURE_2D)
        layer.fixed.texturing = false;
    else if (cap == GL_FOG)
        layer.fixed.fog = false;
    else {
        if (cap == GL_CULL_FACE) layer.fixed.culling = false;
        emscripten_glDisable(cap);
    }
}

// Texturing, fog and the three client arrays are answered from the layer's record; any other
// capability is asked of WebGL.
GLboolean glIsEnabled(GLenum cap) {
    switch (cap) {
        case GL_TEXTURE_2D:
            return layer.fixed.texturing;
        case GL_FOG:
            return layer.fixed.fog;
        case GL_VERTEX_ARRAY:
            return layer.fixed.vertexArray.enabled;
        case GL_TEXTURE_COORD_ARRAY:
            return layer.fixed.texCoordArray.enabled;
        case GL_COLOR_ARRAY:
            return layer.fixed.colourArray.enabled;
        default:
            return emscripten_glIsEnabled(cap);
    }
}

// Fixed-function state without a WebGL counterpart

void glTexEnvi(GLenum target, GLenum pname, GLint param) {
    // Only the texture environment mode is kept. Any other target or parameter name is refused
    // with nothing changed.
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) return fail(GL_INVALID_ENUM);
    if (param != GL_MODULATE && param != GL_REPLACE && param != GL_DECAL) return fail(GL_INVALID_ENUM);
    layer.fixed.texEnvMode = static_cast<GLenum>(param);
}

// The fog mode arrives as a float and is cast back to an enum. Start and end take any value
// unchecked, while a negative density fails and leaves the old one.
void glFogf(GLenum pname, GLfloat param) {
    switch (pname) {
        case GL_FOG_MODE: {
            const GLenum mode = static_cast<GLenum>(param);
            if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2) return fail(GL_INVALID_ENUM);
            layer.fixed.fogMode = mode;
            break;
        }
        case GL_FOG_START:
            layer.fixed.fogStart = param;
            break;
        case GL_FOG_END:
            layer.fixed.fogEnd = param;
            break;
        case GL_FOG_DENSITY:
            if (param < 0.0f) return fail(GL_INVALID_VALUE);
            layer.fixed.fogDensity = param;
            break;
        default:
            fail(GL_INVALID_ENUM);
    }
}

void glFogi(GLenum pname, GLint param) {
    glFogf(pname, static_cast<GLfloat>(param));
}

void glFogfv(GLenum pname, const GLfloat* params) {
    // Names other than the colour use only the first element.
    if (pname != GL_FOG_COLOR) return glFogf(pname, params[0]);
    // Each colour component is clamped to 0..1, so 1.5 is stored as 1.0 and -0.2 as 0.0.
    for (int32_t k = 0; k < 4; ++k)
        layer.fixed.fogColour[k] = params[k] < 0.0f ? 0.0f : params[k] > 1.0f ? 1.0f : params[k];
}

void glHint(GLenum target, GLenum mode) {
    // Fog is always computed per pixel, which is what GL_NICEST asks; the other hints are
    // free for GL to ignore, and WebGL has none of them.
    (void)target;
    (void)mode;
}

void glPolygonMode(GLenum face, GLenum mode) {
    // The mode is checked before anything is stored, so a bad mode changes neither face. A bad
    // face with a good mode also stores nothing, because no assignment matches, and then fails.
    if (mode != GL_FILL && mode != GL_LINE && mode != GL_POINT) return fail(GL_INVALID_ENUM);
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) layer.fixed.frontMode = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) layer.fixed.backMode = mode;
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) fail(GL_INVALID_ENUM);
}

void glCullFace(GLenum mode) {
    // The copy kept here drives the layer's own facing test for faces drawn as lines. The value is
    // not checked, so WebGL reports any bad one itself.
    layer.fixed.cullFace = mode;
    emscripten_glCullFace(mode);
}

void glFrontFace(GLenum mode) {
    layer.fixed.frontFace = mode;
    emscripten_glFrontFace(mode);
}

void glPixelStorei(GLenum pname, GLint param) {
    // Rows are converted here into tight ones; WebGL keeps alignment 1.
    if (param != 1 && param != 2 && param != 4 && param != 8) return fail(GL_INVALID_VALUE);
    // The parameter is checked before the name, so a bad name paired with a bad value reports
    // GL_INVALID_VALUE.
    if (pname == GL_UNPACK_ALIGNMENT)
        layer.fixed.unpackAlignment = param;
    else if (pname == GL_PACK_ALIGNMENT)
        layer.fixed.packAlignment = param;
    else
        fail(GL_INVALID_ENUM);
}

// State WebGL keeps as GL does

void glClear(GLbitfield mask) {
    emscripten_glClear(mask);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    emscripten_glClearColor(red, green, blue, alpha);
}

void glClearDepth(GLclampd depth) {
    // WebGL has only the float form, so the double is narrowed.
    emscripten_glClearDepthf(static_cast<GLfloat>(depth));
}

void glDepthMask(GLboolean flag) {
    emscripten_glDepthMask(flag);
}

void glDepthFunc(GLenum func) {
    emscripten_glDepthFunc(func);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
    emscripten_glBlendFunc(sfactor, dfactor);
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    emscripten_glScissor(x, y, width, height);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    emscripten_glViewport(x, y, width, height);
}

void glGetIntegerv(GLenum pname, GLint* params) {
    // WebGL has no matrix mode, and its binding is the WebGL object rather than the show's name,
    // so both come from the layer; with nothing bound the answer is 0.
    if (pname == GL_MATRIX_MODE)
        *params = static_cast<GLint>(layer.matrices.mode);
    else if (pname == GL_TEXTURE_BINDING_2D)
        *params = layer.textures.current ? static_cast<GLint>(layer.textures.current->name) : 0;
    else
        emscripten_glGetIntegerv(pname, params);
}

}  // extern "C"
