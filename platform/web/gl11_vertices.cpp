// The web GL layer's vertices: client arrays and immediate-mode vertices, converted into the
// interleaved layout the programs read, and the current colour and texture coordinate.
#include <cstdlib>
#include <cstring>

#include "platform/web/gl11_private.h"

namespace gl11 {
namespace {

// Makes room for at least the given number of vertices, each vertexFloats floats wide. The block
// starts at 1024 vertices and doubles until it fits: a capacity of 0 asked for 3000 goes 1024,
// 2048, 4096. If realloc fails, the old block and capacity stay as they were, GL_OUT_OF_MEMORY is
// recorded, and false is returned.
bool reserveFloats(float** block, int32_t* capacity, int32_t vertices) {
    if (vertices <= *capacity) return true;
    int32_t grown = *capacity ? *capacity : 1024;
    while (grown < vertices) grown *= 2;
    float* moved = static_cast<float*>(std::realloc(*block, sizeof(float) * vertexFloats * grown));
    if (!moved) {
        fail(GL_OUT_OF_MEMORY);
        return false;
    }
    *block = moved;
    *capacity = grown;
    return true;
}

// Bytes in one component. Any type not listed here counts as 4 bytes.
size_t sizeOfType(GLenum type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_DOUBLE:
            return 8;
        default:  // GL_INT, GL_UNSIGNED_INT, GL_FLOAT
            return 4;
    }
}

// Component k of element i of an array, as GL converts it: colours of integer types are
// normalised, everything else keeps its value.
float fetch(const ClientArray& array, int32_t i, int32_t k, bool normalise) {
    // A stride of 0 means the elements are packed tight, so one element is component size times
    // count. For example, three GL_SHORT components make 6 bytes.
    const size_t element =
        array.stride ? static_cast<size_t>(array.stride) : sizeOfType(array.type) * array.size;
    // Skips to element i, then to component k. For example, a packed 3-component GL_FLOAT array
    // with i = 2 and k = 1 starts at byte 12 * 2 + 4 = 28.
    const uint8_t* p = static_cast<const uint8_t*>(array.pointer) + element * i + sizeOfType(array.type) * k;
    switch (array.type) {
        case GL_FLOAT: {
            float v;
            // The value is copied out byte by byte, so the client pointer need not be aligned for
            // the type.
            std::memcpy(&v, p, 4);
            return v;
        }
        case GL_DOUBLE: {
            double v;
            std::memcpy(&v, p, 8);
            return static_cast<float>(v);
        }
        case GL_INT: {
            int32_t v;
            std::memcpy(&v, p, 4);
            // Normalising divides by the type's largest value, so that value maps to 1.0. An
            // unsigned byte of 128 becomes 128 / 255, about 0.502.
            return normalise ? static_cast<float>(v) / 2147483647.0f : static_cast<float>(v);
        }
        case GL_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return normalise ? static_cast<float>(v) / 4294967295.0f : static_cast<float>(v);
        }
        case GL_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalise ? static_cast<float>(v) / 32767.0f : static_cast<float>(v);
        }
        case GL_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalise ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
        }
        case GL_BYTE:
            return normalise ? static_cast<float>(static_cast<int8_t>(*p)) / 127.0f : static_cast<int8_t>(*p);
        default:  // GL_UNSIGNED_BYTE
            return normalise ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
    }
}

}  // namespace

// Appends one index to the staging index buffer, which starts at 4096 entries and doubles when
// full. If growing fails, nothing is appended and false comes back with GL_OUT_OF_MEMORY recorded.
bool addIndex(uint16_t index) {
    if (layer.staging.indexCount == layer.staging.indexCapacity) {
        const int32_t grown = layer.staging.indexCapacity ? 2 * layer.staging.indexCapacity : 4096;
        uint16_t* moved =
            static_cast<uint16_t*>(std::realloc(layer.staging.indices, sizeof(uint16_t) * grown));
        if (!moved) {
            fail(GL_OUT_OF_MEMORY);
            return false;
        }
        layer.staging.indices = moved;
        layer.staging.indexCapacity = grown;
    }
    layer.staging.indices[layer.staging.indexCount++] = index;
    return true;
}

// Converts array elements first .. first + count - 1 into layer.staging.vertices.
bool convertArrays(int32_t first, int32_t count) {
    // Each staged vertex is laid out as position in floats 0..3, texture coordinate in 4..5 and
    // colour in 6..9.
    if (!reserveFloats(&layer.staging.vertices, &layer.staging.vertexCapacity, count)) return false;
    const ClientArray& position = layer.fixed.vertexArray;
    const ClientArray& texCoord = layer.fixed.texCoordArray;
    const ClientArray& colour = layer.fixed.colourArray;
    for (int32_t v = 0; v < count; ++v) {
        float* out = layer.staging.vertices + vertexFloats * v;
        const int32_t i = first + v;
        // These defaults fill in what a short position leaves out: a size-2 position (x, y) is
        // staged as (x, y, 0, 1).
        out[2] = 0.0f;
        out[3] = 1.0f;
        // The position array is read whether or not it is enabled.
        for (int32_t k = 0; k < position.size; ++k) out[k] = fetch(position, i, k, false);
        // Only s and t are kept. A size-1 array gives t = 0, and components beyond the second are
        // ignored.
        if (texCoord.enabled)
            for (int32_t k = 0; k < 2; ++k)
                out[4 + k] = k < texCoord.size ? fetch(texCoord, i, k, false) : 0.0f;
        if (colour.enabled) {
            // Alpha is set first so a 3-component colour array reads as opaque; a 4-component
            // array overwrites it in the loop.
            out[9] = 1.0f;
            for (int32_t k = 0; k < colour.size; ++k) out[6 + k] = fetch(colour, i, k, true);
        }
    }
    return true;
}

}  // namespace gl11

using namespace gl11;

extern "C" {

void glEnableClientState(GLenum array) {
    // Only the vertex, texture-coordinate and colour arrays are known here; any other name is
    // GL_INVALID_ENUM and changes nothing.
    if (array == GL_VERTEX_ARRAY)
        layer.fixed.vertexArray.enabled = true;
    else if (array == GL_TEXTURE_COORD_ARRAY)
        layer.fixed.texCoordArray.enabled = true;
    else if (array == GL_COLOR_ARRAY)
        layer.fixed.colourArray.enabled = true;
    else
        fail(GL_INVALID_ENUM);
}

void glDisableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY)
        layer.fixed.vertexArray.enabled = false;
    else if (array == GL_TEXTURE_COORD_ARRAY)
        layer.fixed.texCoordArray.enabled = false;
    else if (array == GL_COLOR_ARRAY)
        layer.fixed.colourArray.enabled = false;
    else
        fail(GL_INVALID_ENUM);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    // A bad size records GL_INVALID_VALUE and leaves the array as it was. Otherwise the whole
    // description is replaced while its enabled flag is kept.
    if (size < 2 || size > 4) return fail(GL_INVALID_VALUE);
    const bool enabled = layer.fixed.vertexArray.enabled;
    layer.fixed.vertexArray = ClientArray{enabled, size, type, stride, pointer};
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    // Same as the vertex array, but sizes 1 to 4 are accepted.
    if (size < 1 || size > 4) return fail(GL_INVALID_VALUE);
    const bool enabled = layer.fixed.texCoordArray.enabled;
    layer.fixed.texCoordArray = ClientArray{enabled, size, type, stride, pointer};
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    // Colours must have 3 or 4 components.
    if (size < 3 || size > 4) return fail(GL_INVALID_VALUE);
    const bool enabled = layer.fixed.colourArray.enabled;
    layer.fixed.colourArray = ClientArray{enabled, size, type, stride, pointer};
}

// Immediate mode: each vertex takes the current colour and texture coordinate.
void glBegin(GLenum mode) {
    // A nested glBegin is refused and leaves the open primitive untouched.
    if (layer.immediate.inside) return fail(GL_INVALID_OPERATION);
    layer.immediate.inside = true;
    layer.immediate.mode = mode;
    layer.immediate.count = 0;
}

void glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    // A vertex outside glBegin/glEnd is dropped silently.
    if (!layer.immediate.inside) return;
    // If memory runs out, this vertex is dropped and the count is unchanged.
    if (!reserveFloats(&layer.immediate.vertices, &layer.immediate.capacity, layer.immediate.count + 1))
        return;
    float* out = layer.immediate.vertices + vertexFloats * layer.immediate.count++;
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
    // The current texture coordinate and colour are copied now, so a glColor call after this
    // vertex affects only later ones.
    out[4] = layer.fixed.texCoord[0], out[5] = layer.fixed.texCoord[1];
    std::memcpy(out + 6, layer.fixed.colour, sizeof layer.fixed.colour);
}

void glVertex2i(GLint x, GLint y) {
    glVertex4f(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
}

void glVertex2f(GLfloat x, GLfloat y) {
    glVertex4f(x, y, 0.0f, 1.0f);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    glVertex4f(x, y, z, 1.0f);
}

void glEnd() {
    if (!layer.immediate.inside) return fail(GL_INVALID_OPERATION);
    // The primitive is closed before the copy, so an out-of-memory failure on the next line still
    // ends it, with nothing drawn.
    layer.immediate.inside = false;
    if (!reserveFloats(&layer.staging.vertices, &layer.staging.vertexCapacity, layer.immediate.count)) return;
    // The gathered vertices are moved into the staging block, the one drawStagedSequence is given.
    std::memcpy(layer.staging.vertices, layer.immediate.vertices,
                sizeof(float) * vertexFloats * layer.immediate.count);
    drawStagedSequence(layer.immediate.mode, layer.immediate.count, true, true);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    // This sets the current colour that each later glVertex call stamps onto its vertex.
    layer.fixed.colour[0] = red, layer.fixed.colour[1] = green, layer.fixed.colour[2] = blue,
    layer.fixed.colour[3] = alpha;
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    glColor4f(red, green, blue, 1.0f);
}

void glColor3fv(const GLfloat* v) {
    // Reads three floats from v; alpha is taken as 1.
    glColor4f(v[0], v[1], v[2], 1.0f);
}

void glColor4fv(const GLfloat* v) {
    glColor4f(v[0], v[1], v[2], v[3]);
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    // This sets the current texture coordinate that each later glVertex call copies.
    layer.fixed.texCoord[0] = s, layer.fixed.texCoord[1] = t;
}

}  // extern "C"
