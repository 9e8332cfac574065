// Drawing for the web GL layer: the program for the current state, the attributes, quads as
// triangles, and faces drawn by their polygon mode after culling them here.
#include "platform/web/gl11_private.h"

namespace gl11 {
namespace {

int32_t fogStage() {
    if (!layer.fixed.fog) return FOG_NONE;
    if (layer.fixed.fogMode == GL_LINEAR) return FOG_LINEAR;
    return layer.fixed.fogMode == GL_EXP2 ? FOG_EXP2 : FOG_EXP;
}

int32_t textureStage() {
    if (!layer.fixed.texturing || !complete(layer.textures.current)) return STAGE_NONE;
    if (layer.fixed.texEnvMode == GL_REPLACE)
        return layer.textures.current->format == GL_RGBA ? STAGE_REPLACE_RGBA : STAGE_REPLACE_RGB;
    // DECAL on an RGB image is REPLACE; MODULATE and the rest multiply.
    if (layer.fixed.texEnvMode == GL_DECAL && layer.textures.current->format == GL_RGB)
        return STAGE_REPLACE_RGB;
    return STAGE_MODULATE;
}

// Chooses and loads the program for the current state; false if none could be built.
bool useProgram() {
    Program* program = programFor(textureStage(), fogStage());
    if (!program) {
        fail(GL_OUT_OF_MEMORY);
        return false;
    }
    emscripten_glUseProgram(program->object);
    if (program->matrixVersion != layer.matrices.version) {
        float mvp[16];
        combinedMatrix(mvp);
        emscripten_glUniformMatrix4fv(program->mvp, 1, GL_FALSE, mvp);
        const float* mv = topOf(GL_MODELVIEW);
        emscripten_glUniform4f(program->eyeZ, mv[2], mv[6], mv[10], mv[14]);
        program->matrixVersion = layer.matrices.version;
    }
    if (program->fogParams >= 0) {
        const float range = layer.fixed.fogEnd - layer.fixed.fogStart;
        emscripten_glUniform4f(program->fogParams, layer.fixed.fogStart, range != 0.0f ? 1.0f / range : 0.0f,
                               layer.fixed.fogDensity, layer.fixed.fogEnd);
        emscripten_glUniform3f(program->fogColour, layer.fixed.fogColour[0], layer.fixed.fogColour[1],
                               layer.fixed.fogColour[2]);
    }
    return true;
}

// Points the attributes at the vertices streamed at `offset`; arrays the draw does not have
// read the current texture coordinate and colour.
void pointAttributes(size_t offset, bool texCoords, bool colours) {
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, layer.pipeline.vertexBuffer);
    const auto at = [offset](int32_t floats) { return reinterpret_cast<const void*>(offset + 4 * floats); };
    emscripten_glVertexAttribPointer(positionAttribute, 4, GL_FLOAT, GL_FALSE, vertexBytes, at(0));
    if (texCoords) {
        emscripten_glEnableVertexAttribArray(texCoordAttribute);
        emscripten_glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, vertexBytes, at(4));
    } else {
        emscripten_glDisableVertexAttribArray(texCoordAttribute);
        emscripten_glVertexAttrib4f(texCoordAttribute, layer.fixed.texCoord[0], layer.fixed.texCoord[1], 0.0f,
                                    1.0f);
    }
    if (colours) {
        emscripten_glEnableVertexAttribArray(colourAttribute);
        emscripten_glVertexAttribPointer(colourAttribute, 4, GL_FLOAT, GL_FALSE, vertexBytes, at(6));
    } else {
        emscripten_glDisableVertexAttribArray(colourAttribute);
        emscripten_glVertexAttrib4f(colourAttribute, layer.fixed.colour[0], layer.fixed.colour[1],
                                    layer.fixed.colour[2], layer.fixed.colour[3]);
    }
}

void drawStagedIndices(GLenum primitive) {
    if (!layer.staging.indexCount) return;
    stream(GL_ELEMENT_ARRAY_BUFFER, layer.pipeline.indexBuffer, layer.staging.indices,
           sizeof(uint16_t) * layer.staging.indexCount);
    emscripten_glDrawElements(primitive, layer.staging.indexCount, GL_UNSIGNED_SHORT, nullptr);
}

bool facesPrimitive(GLenum mode) {
    return mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_QUADS ||
           mode == GL_QUAD_STRIP || mode == GL_POLYGON;
}

// The polygons of a primitive of n vertices: polygon p's corners in order of their winding.
int32_t polygonCount(GLenum mode, int32_t n) {
    switch (mode) {
        case GL_TRIANGLES:
            return n / 3;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN:
            return n >= 3 ? n - 2 : 0;
        case GL_QUADS:
            return n / 4;
        case GL_QUAD_STRIP:
            return n >= 4 ? (n - 2) / 2 : 0;
        default:  // GL_POLYGON
            return n >= 3 ? 1 : 0;
    }
}

int32_t polygonCorners(GLenum mode, int32_t p, int32_t n, int32_t* corners) {
    switch (mode) {
        case GL_TRIANGLES:
            corners[0] = 3 * p, corners[1] = 3 * p + 1, corners[2] = 3 * p + 2;
            return 3;
        case GL_TRIANGLE_STRIP:
            // Every other triangle of a strip is listed backwards so that all wind alike.
            corners[0] = p % 2 ? p + 1 : p, corners[1] = p % 2 ? p : p + 1, corners[2] = p + 2;
            return 3;
        case GL_TRIANGLE_FAN:
            corners[0] = 0, corners[1] = p + 1, corners[2] = p + 2;
            return 3;
        case GL_QUADS:
            for (int32_t k = 0; k < 4; ++k) corners[k] = 4 * p + k;
            return 4;
        case GL_QUAD_STRIP:
            corners[0] = 2 * p, corners[1] = 2 * p + 1, corners[2] = 2 * p + 3, corners[3] = 2 * p + 2;
            return 4;
        default:  // GL_POLYGON
            for (int32_t k = 0; k < n; ++k) corners[k] = k;
            return n;
    }
}

// Adds the triangles that fill a polygon: a quad split as the fixed quad indices split it,
// anything larger as a fan.
void addFilledPolygon(const uint16_t* element, const int32_t* corners, int32_t count) {
    if (count == 4) {
        const int32_t order[6] = {0, 1, 3, 1, 2, 3};
        for (int32_t k : order) addIndex(element[corners[k]]);
        return;
    }
    for (int32_t k = 2; k < count; ++k) {
        addIndex(element[corners[0]]);
        addIndex(element[corners[k - 1]]);
        addIndex(element[corners[k]]);
    }
}

// Twice the signed area of a polygon in normalised device coordinates, from the staged
// vertices `element[corner]`; 0 when a corner lies behind the eye and the sign means nothing.
float windowArea(const float* mvp, const uint16_t* element, const int32_t* corners, int32_t count) {
    float x[64], y[64];
    for (int32_t k = 0; k < count; ++k) {
        const float* v = layer.staging.vertices + vertexFloats * element[corners[k]];
        float clip[4];
        for (int32_t r = 0; r < 4; ++r)
            clip[r] = mvp[r] * v[0] + mvp[4 + r] * v[1] + mvp[8 + r] * v[2] + mvp[12 + r] * v[3];
        if (clip[3] <= 0.0f) return 0.0f;
        x[k] = clip[0] / clip[3];
        y[k] = clip[1] / clip[3];
    }
    float area = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t next = (k + 1) % count;
        area += x[k] * y[next] - x[next] * y[k];
    }
    return area;
}

// Draws the faces of a primitive whose polygon modes are not both GL_FILL: each face culled
// here by its winding, then filled, outlined or dotted as its side's mode says. `element`
// maps the primitive's vertex numbers to staged vertices.
void drawFacesByMode(GLenum mode, const uint16_t* element, int32_t n) {
    float mvp[16];
    combinedMatrix(mvp);
    const int32_t polygons = polygonCount(mode, n);
    if (mode == GL_POLYGON && n > 64) {
        fail(GL_OUT_OF_MEMORY);
        return;
    }
    GLenum passes[3] = {GL_FILL, GL_LINE, GL_POINT};
    for (GLenum pass : passes) {
        layer.staging.indexCount = 0;
        for (int32_t p = 0; p < polygons; ++p) {
            int32_t corners[64];
            const int32_t count = polygonCorners(mode, p, n, corners);
            const float area = windowArea(mvp, element, corners, count);
            // A face seen edge-on or crossing the eye plane is taken as front-facing.
            const bool front = area == 0.0f || ((area > 0.0f) == (layer.fixed.frontFace == GL_CCW));
            if (layer.fixed.culling &&
                (layer.fixed.cullFace == GL_FRONT_AND_BACK || (layer.fixed.cullFace == GL_FRONT) == front))
                continue;
            if ((front ? layer.fixed.frontMode : layer.fixed.backMode) != pass) continue;
            if (pass == GL_FILL) {
                addFilledPolygon(element, corners, count);
                continue;
            }
            for (int32_t k = 0; k < count; ++k) {
                if (pass == GL_LINE) {
                    addIndex(element[corners[k]]);
                    addIndex(element[corners[(k + 1) % count]]);
                } else if (pass == GL_POINT) {
                    addIndex(element[corners[k]]);
                }
            }
        }
        drawStagedIndices(pass == GL_FILL ? GL_TRIANGLES : pass == GL_LINE ? GL_LINES : GL_POINTS);
    }
}

bool fillOnly() {
    return layer.fixed.frontMode == GL_FILL && layer.fixed.backMode == GL_FILL;
}

}  // namespace

// Draws `count` staged vertices as `mode`, in order.
void drawStagedSequence(GLenum mode, int32_t count, bool texCoords, bool colours) {
    if (count <= 0 || !preparePipeline() || !useProgram()) return;
    stream(GL_ARRAY_BUFFER, layer.pipeline.vertexBuffer, layer.staging.vertices,
           static_cast<size_t>(vertexBytes) * count);
    const size_t offset = 0;
    if (!facesPrimitive(mode) ||
        (fillOnly() && mode != GL_QUADS && mode != GL_QUAD_STRIP && mode != GL_POLYGON)) {
        pointAttributes(offset, texCoords, colours);
        emscripten_glDrawArrays(mode, 0, count);
        return;
    }
    if (fillOnly() && mode == GL_QUADS) {
        emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.pipeline.quadIndexBuffer);
        for (int32_t first = 0; first + 4 <= count; first += 4 * quadsPerDraw) {
            const int32_t quads = (count - first) / 4 < quadsPerDraw ? (count - first) / 4 : quadsPerDraw;
            pointAttributes(offset + static_cast<size_t>(vertexBytes) * first, texCoords, colours);
            emscripten_glDrawElements(GL_TRIANGLES, 6 * quads, GL_UNSIGNED_SHORT, nullptr);
        }
        return;
    }
    if (fillOnly()) {
        // A quad strip fills as the triangle strip on the same vertices, a polygon as a fan.
        pointAttributes(offset, texCoords, colours);
        emscripten_glDrawArrays(mode == GL_POLYGON ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP, 0, count);
        return;
    }
    if (count > 65536) {
        fail(GL_OUT_OF_MEMORY);
        return;
    }
    static uint16_t identity[65536];
    for (int32_t i = 0; i < count; ++i) identity[i] = static_cast<uint16_t>(i);
    pointAttributes(offset, texCoords, colours);
    drawFacesByMode(mode, identity, count);
}

}  // namespace gl11

using namespace gl11;

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (first < 0 || count < 0) return fail(GL_INVALID_VALUE);
    // GL draws nothing from arrays without positions.
    if (!layer.fixed.vertexArray.enabled || !count || !convertArrays(first, count)) return;
    drawStagedSequence(mode, count, layer.fixed.texCoordArray.enabled, layer.fixed.colourArray.enabled);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    if (count < 0) return fail(GL_INVALID_VALUE);
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)
        return fail(GL_INVALID_ENUM);
    if (!layer.fixed.vertexArray.enabled || !count) return;
    // Only the vertices the indices reach are converted; the indices move down with them.
    const auto indexAt = [type, indices](int32_t i) -> uint32_t {
        if (type == GL_UNSIGNED_BYTE) return static_cast<const uint8_t*>(indices)[i];
        if (type == GL_UNSIGNED_SHORT) return static_cast<const uint16_t*>(indices)[i];
        return static_cast<const uint32_t*>(indices)[i];
    };
    uint32_t low = UINT32_MAX, high = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t index = indexAt(i);
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    if (high - low >= 65536) return fail(GL_OUT_OF_MEMORY);
    const int32_t range = static_cast<int32_t>(high - low + 1);
    if (!convertArrays(static_cast<int32_t>(low), range) || !preparePipeline() || !useProgram()) return;
    stream(GL_ARRAY_BUFFER, layer.pipeline.vertexBuffer, layer.staging.vertices,
           static_cast<size_t>(vertexBytes) * range);
    pointAttributes(0, layer.fixed.texCoordArray.enabled, layer.fixed.colourArray.enabled);
    layer.staging.indexCount = 0;
    if (!facesPrimitive(mode) ||
        (fillOnly() && mode != GL_QUADS && mode != GL_QUAD_STRIP && mode != GL_POLYGON)) {
        for (int32_t i = 0; i < count; ++i)
            if (!addIndex(static_cast<uint16_t>(indexAt(i) - low))) return;
        drawStagedIndices(mode);
        return;
    }
    static uint16_t element[65536];
    if (count > 65536) return fail(GL_OUT_OF_MEMORY);
    for (int32_t i = 0; i < count; ++i) element[i] = static_cast<uint16_t>(indexAt(i) - low);
    if (!fillOnly()) return drawFacesByMode(mode, element, count);
    // Filled quads, quad strips and polygons: split into triangles here.
    const int32_t polygons = polygonCount(mode, count);
    if (mode == GL_POLYGON && count > 64) return fail(GL_OUT_OF_MEMORY);
    for (int32_t p = 0; p < polygons; ++p) {
        int32_t corners[64];
        addFilledPolygon(element, corners, polygonCorners(mode, p, count, corners));
    }
    drawStagedIndices(GL_TRIANGLES);
}

}  // extern "C"
