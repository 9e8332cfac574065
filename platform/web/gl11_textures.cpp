// The fixed-function OpenGL 1.1 the show draws with, on WebGL 1 (see gl11.h).
//
// This unit owns the state WebGL does not have: the matrix stacks, the current colour and
// texture coordinate, the client arrays, fog, the texture environment, the polygon modes, the
// texture names (the show binds names it never generated) with a copy of each image's level 0
// for reading back, and the pipeline that stands for all of it: a small family of shader
// programs, one per texture-environment and fog combination, compiled when first needed.
// Everything else (blending, culling, scissor, depth, viewport, clears) goes to WebGL as it is.
//
// Every draw converts its vertices on the processor into one interleaved float layout and
// hands them to WebGL as a new store of one vertex buffer; the matrices go to the shader as uniforms.
// Quads become triangles through a fixed index buffer. WebGL has no polygon mode: when a face
// is to be drawn as lines, its edges are drawn as lines, after culling it here by its winding
// in window space, since the hardware culls only triangles. GL_CLAMP becomes CLAMP_TO_EDGE:
// they differ only where linear filtering reaches past the image's edge, and there the show's
// clamped atlas is black all round, which the black border gives as well.
//
// Limits the show stays within: one texture unit, 2D textures of unsigned bytes, fog computed
// from the eye-space depth per pixel (what GL_NICEST asks), up to 65,536 vertices a draw where
// they are indexed, mipmaps only for power-of-two images. Failures set the error glGetError
// reports and leave the picture without the draw. Main thread only.
#include "platform/web/gl11.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <webgl/webgl1.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {

// ---------------------------------------------------------------------------------------------
// State records

constexpr int32_t modelviewDepth = 32;
constexpr int32_t projectionDepth = 4;

struct MatrixState {
    float modelview[modelviewDepth][16];
    float projection[projectionDepth][16];
    int32_t modelviewTop, projectionTop;
    GLenum mode;
    uint32_t version;  // bumped at every change of either top
};
MatrixState matrices;

// One client array as the caller described it.
struct ClientArray {
    bool enabled;
    GLint size;
    GLenum type;
    GLsizei stride;
    const void* pointer;
};

struct FixedState {
    float colour[4];
    float texCoord[2];
    ClientArray vertexArray, texCoordArray, colourArray;
    bool texturing, fog;
    GLenum texEnvMode;
    GLenum fogMode;
    float fogStart, fogEnd, fogDensity, fogColour[4];
    GLenum frontMode, backMode;  // polygon modes
    bool culling;
    GLenum cullFace, frontFace;
    GLint unpackAlignment, packAlignment;
    GLenum error;  // the first error since glGetError last read it
};
FixedState fixed;

void setDefaults() {
    std::memset(&matrices, 0, sizeof matrices);
    for (int32_t i = 0; i < 4; ++i) {
        matrices.modelview[0][5 * i] = 1.0f;
        matrices.projection[0][5 * i] = 1.0f;
    }
    matrices.mode = GL_MODELVIEW;
    matrices.version = 1;

    std::memset(&fixed, 0, sizeof fixed);
    fixed.colour[0] = fixed.colour[1] = fixed.colour[2] = fixed.colour[3] = 1.0f;
    fixed.texEnvMode = GL_MODULATE;
    fixed.fogMode = GL_EXP;
    fixed.fogEnd = 1.0f;
    fixed.fogDensity = 1.0f;
    fixed.frontMode = fixed.backMode = GL_FILL;
    fixed.cullFace = GL_BACK;
    fixed.frontFace = GL_CCW;
    fixed.unpackAlignment = fixed.packAlignment = 4;
}

void fail(GLenum error) {
    if (fixed.error == GL_NO_ERROR) fixed.error = error;
}

// ---------------------------------------------------------------------------------------------
// Textures: a name the show chose or generated, the WebGL object behind it and a copy of level 0.

constexpr int32_t textureCapacity = 32;

struct TextureRecord {
    GLuint name;  // 0: free slot
    GLuint object;
    bool bound;      // glIsTexture is true from the first bind on
    GLenum format;   // GL_RGB or GL_RGBA, 0 before an image
    GLenum storage;  // what WebGL holds: the format, or GL_RGB once copied into without alpha
    int32_t width, height;
    uint8_t* pixels;  // level 0, tight rows, bottom row first
    bool stale;       // level 0 changed on the GPU since the copy
    bool mipmapped;
    GLenum minFilter;
};

struct TextureTable {
    TextureRecord records[textureCapacity];
    TextureRecord* current;  // null: name 0
    GLuint nextName;
};
TextureTable textures;

TextureRecord* findTexture(GLuint name) {
    for (TextureRecord& record : textures.records)
        if (record.name == name) return &record;
    return nullptr;
}

TextureRecord* makeTexture(GLuint name) {
    TextureRecord* slot = findTexture(0);
    if (!slot) return nullptr;
    *slot = TextureRecord{};
    slot->name = name;
    slot->minFilter = GL_NEAREST_MIPMAP_LINEAR;
    emscripten_glGenTextures(1, &slot->object);
    return slot;
}

bool isMipmapFilter(GLenum filter) {
    return filter != GL_NEAREST && filter != GL_LINEAR;
}

// GL leaves texturing off for a texture it cannot sample, as if the unit were disabled.
bool complete(const TextureRecord* texture) {
    return texture && texture->format && (texture->mipmapped || !isMipmapFilter(texture->minFilter));
}

bool powerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// Bytes from the start of one row to the next for `rowBytes` of data at `alignment`.
size_t paddedRow(size_t rowBytes, GLint alignment) {
    const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
    return (rowBytes + a - 1) / a * a;
}

int32_t componentsOf(GLenum format) {
    switch (format) {
        case GL_RGB:
        case GL_BGR:
            return 3;
        case GL_RGBA:
        case GL_BGRA:
            return 4;
        case GL_LUMINANCE:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        default:
            return 0;
    }
}

// Texel i of a row in `format` as RGBA.
void readTexel(const uint8_t* row, int32_t i, GLenum format, uint8_t* rgba) {
    switch (format) {
        case GL_RGB:
            rgba[0] = row[3 * i], rgba[1] = row[3 * i + 1], rgba[2] = row[3 * i + 2], rgba[3] = 255;
            break;
        case GL_BGR:
            rgba[0] = row[3 * i + 2], rgba[1] = row[3 * i + 1], rgba[2] = row[3 * i], rgba[3] = 255;
            break;
        case GL_RGBA:
            std::memcpy(rgba, row + 4 * i, 4);
            break;
        case GL_BGRA:
            rgba[0] = row[4 * i + 2], rgba[1] = row[4 * i + 1], rgba[2] = row[4 * i],
            rgba[3] = row[4 * i + 3];
            break;
        case GL_LUMINANCE:
            rgba[0] = rgba[1] = rgba[2] = row[i], rgba[3] = 255;
            break;
        default:  // GL_LUMINANCE_ALPHA
            rgba[0] = rgba[1] = rgba[2] = row[2 * i], rgba[3] = row[2 * i + 1];
            break;
    }
}

// The internal format GL keeps for what the caller asked: RGB or RGBA, 0 if neither.
GLenum baseFormatOf(GLint internal) {
    switch (internal) {
        case 3:
        case GL_RGB:
        case GL_RGB8:
            return GL_RGB;
        case 4:
        case GL_RGBA:
        case GL_RGBA8:
            return GL_RGBA;
        default:
            return 0;
    }
}

// Converts caller pixels (rows at the unpack alignment) to tight rows of `base`; null data
// gives zeros. Returns a malloc'd block or null when out of memory.
uint8_t* convertImage(GLenum base, int32_t width, int32_t height, GLenum format, const void* data) {
    const int32_t out = base == GL_RGBA ? 4 : 3;
    const size_t bytes = static_cast<size_t>(width) * height * out;
    uint8_t* image = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!image || !data) return image;
    const size_t stride = paddedRow(static_cast<size_t>(width) * componentsOf(format), fixed.unpackAlignment);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(data) + stride * y;
        uint8_t* target = image + static_cast<size_t>(y) * width * out;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t rgba[4];
            readTexel(row, x, format, rgba);
            std::memcpy(target + out * x, rgba, out);
        }
    }
    return image;
}

bool validUpload(GLenum target, GLint internal, GLint border, GLenum format, GLenum type) {
    if (target != GL_TEXTURE_2D || border != 0 || type != GL_UNSIGNED_BYTE || !componentsOf(format) ||
        !baseFormatOf(internal)) {
        fail(GL_INVALID_ENUM);
        return false;
    }
    return true;
}

// Stores level 0 of the bound texture from caller pixels and hands it to WebGL.
bool storeLevelZero(GLint internal, GLsizei width, GLsizei height, GLenum format, const void* data) {
    TextureRecord* texture = textures.current;
    if (!texture || width < 0 || height < 0) {
        fail(texture ? GL_INVALID_VALUE : GL_INVALID_OPERATION);
        return false;
    }
    const GLenum base = baseFormatOf(internal);
    uint8_t* image = convertImage(base, width, height, format, data);
    if (!image) {
        fail(GL_OUT_OF_MEMORY);
        return false;
    }
    std::free(texture->pixels);
    texture->pixels = image;
    texture->format = texture->storage = base;
    texture->width = width;
    texture->height = height;
    texture->stale = false;
    texture->mipmapped = false;
    emscripten_glTexImage2D(GL_TEXTURE_2D, 0, base, width, height, 0, base, GL_UNSIGNED_BYTE, image);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Programs: one for each texture environment and fog mode, compiled on first use.

enum TextureStage { STAGE_NONE, STAGE_MODULATE, STAGE_REPLACE_RGB, STAGE_REPLACE_RGBA, STAGE_COUNT };
enum FogStage { FOG_NONE, FOG_LINEAR, FOG_EXP, FOG_EXP2, FOG_COUNT };

struct Program {
    GLuint object;  // 0 until compiled
    bool broken;    // compiling failed once; not tried again
    GLint mvp, eyeZ, sampler, fogParams, fogColour;
    uint32_t matrixVersion;  // of the matrices last loaded into it
};

// Attribute locations, fixed before linking.
constexpr GLuint positionAttribute = 0, texCoordAttribute = 1, colourAttribute = 2;
// Interleaved layout of a converted vertex: position xyzw, texture st, colour rgba.
constexpr int32_t vertexFloats = 10;
constexpr int32_t vertexBytes = vertexFloats * 4;
// Quads the fixed index buffer covers in one draw (their vertices fill the 16-bit range).
constexpr int32_t quadsPerDraw = 16384;

struct Pipeline {
    bool ready;
    GLint alphaBits;  // of the drawing buffer, -1 until asked
    Program programs[STAGE_COUNT][FOG_COUNT];
    GLuint vertexBuffer, indexBuffer, quadIndexBuffer;
};
Pipeline pipeline;

const char vertexShader[] =
    "attribute vec4 position;\n"
    "attribute vec2 texCoord;\n"
    "attribute vec4 colour;\n"
    "uniform mat4 mvp;\n"
    "uniform vec4 eyeZ;\n"
    "varying vec2 vTexCoord;\n"
    "varying vec4 vColour;\n"
    "varying float vDepth;\n"
    "void main() {\n"
    "    gl_Position = mvp * position;\n"
    "    gl_PointSize = 1.0;\n"
    "    vTexCoord = texCoord;\n"
    "    vColour = clamp(colour, 0.0, 1.0);\n"
    "    vDepth = abs(dot(eyeZ, position));\n"
    "}\n";

const char fragmentShader[] =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
    "precision highp float;\n"
    "#else\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D sampler;\n"
    "uniform vec4 fogParams;\n"  // start, 1 / (end - start), density, end
    "uniform vec3 fogColour;\n"
    "varying vec2 vTexCoord;\n"
    "varying vec4 vColour;\n"
    "varying float vDepth;\n"
    "void main() {\n"
    "    vec4 c = vColour;\n"
    "#if STAGE == 1\n"
    "    c *= texture2D(sampler, vTexCoord);\n"
    "#elif STAGE == 2\n"
    "    c.rgb = texture2D(sampler, vTexCoord).rgb;\n"
    "#elif STAGE == 3\n"
    "    c = texture2D(sampler, vTexCoord);\n"
    "#endif\n"
    "#if FOG == 1\n"
    "    c.rgb = mix(fogColour, c.rgb, clamp((fogParams.w - vDepth) * fogParams.y, 0.0, 1.0));\n"
    "#elif FOG == 2\n"
    "    c.rgb = mix(fogColour, c.rgb, clamp(exp(-fogParams.z * vDepth), 0.0, 1.0));\n"
    "#elif FOG == 3\n"
    "    float d = fogParams.z * vDepth;\n"
    "    c.rgb = mix(fogColour, c.rgb, clamp(exp(-d * d), 0.0, 1.0));\n"
    "#endif\n"
    "    gl_FragColor = c;\n"
    "}\n";

GLuint compileShader(GLenum kind, const char* prelude, const char* source) {
    const GLuint shader = emscripten_glCreateShader(kind);
    const GLchar* parts[2] = {prelude, source};
    emscripten_glShaderSource(shader, 2, parts, nullptr);
    emscripten_glCompileShader(shader);
    GLint ok = 0;
    emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        emscripten_glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool buildProgram(Program* program, int32_t stage, int32_t fog) {
    char prelude[64];
    std::snprintf(prelude, sizeof prelude, "#define STAGE %d\n#define FOG %d\n", stage, fog);
    const GLuint vs = compileShader(GL_VERTEX_SHADER, "", vertexShader);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, prelude, fragmentShader);
    if (!vs || !fs) {
        if (vs) emscripten_glDeleteShader(vs);
        if (fs) emscripten_glDeleteShader(fs);
        return false;
    }
    const GLuint object = emscripten_glCreateProgram();
    emscripten_glAttachShader(object, vs);
    emscripten_glAttachShader(object, fs);
    emscripten_glBindAttribLocation(object, positionAttribute, "position");
    emscripten_glBindAttribLocation(object, texCoordAttribute, "texCoord");
    emscripten_glBindAttribLocation(object, colourAttribute, "colour");
    emscripten_glLinkProgram(object);
    emscripten_glDeleteShader(vs);
    emscripten_glDeleteShader(fs);
    GLint ok = 0;
    emscripten_glGetProgramiv(object, GL_LINK_STATUS, &ok);
    if (!ok) {
        emscripten_glDeleteProgram(object);
        return false;
    }
    program->object = object;
    program->mvp = emscripten_glGetUniformLocation(object, "mvp");
    program->eyeZ = emscripten_glGetUniformLocation(object, "eyeZ");
    program->sampler = emscripten_glGetUniformLocation(object, "sampler");
    program->fogParams = emscripten_glGetUniformLocation(object, "fogParams");
    program->fogColour = emscripten_glGetUniformLocation(object, "fogColour");
    program->matrixVersion = 0;
    emscripten_glUseProgram(object);
    emscripten_glUniform1i(program->sampler, 0);
    return true;
}

// Buffers and the quads' index buffer; the programs follow one by one as draws need them.
bool preparePipeline() {
    if (pipeline.ready) return true;
    // Each quad splits along the diagonal from its second corner to its fourth, as Mesa splits
    // it: colours and coordinates interpolate across the quad as they do on the desktop.
    static uint16_t quadIndices[quadsPerDraw * 6];
    for (int32_t q = 0; q < quadsPerDraw; ++q) {
        const uint16_t v = static_cast<uint16_t>(4 * q);
        const uint16_t corners[6] = {v,
                                     static_cast<uint16_t>(v + 1),
                                     static_cast<uint16_t>(v + 3),
                                     static_cast<uint16_t>(v + 1),
                                     static_cast<uint16_t>(v + 2),
                                     static_cast<uint16_t>(v + 3)};
        std::memcpy(&quadIndices[6 * q], corners, sizeof corners);
    }
    emscripten_glGenBuffers(1, &pipeline.quadIndexBuffer);
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pipeline.quadIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIndices, quadIndices, GL_STATIC_DRAW);
    emscripten_glGenBuffers(1, &pipeline.vertexBuffer);
    emscripten_glGenBuffers(1, &pipeline.indexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, pipeline.vertexBuffer);
    emscripten_glEnableVertexAttribArray(positionAttribute);
    // Caller rows come converted and tight.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pipeline.alphaBits = -1;
    pipeline.ready = true;
    return true;
}

Program* programFor(int32_t stage, int32_t fog) {
    Program* program = &pipeline.programs[stage][fog];
    if (!program->object && !program->broken && !buildProgram(program, stage, fog)) program->broken = true;
    return program->object ? program : nullptr;
}

// Gives the buffer `buffer` a new store holding `bytes` and binds it to `target`. A new store
// per draw and not a part of one large buffer: updating a buffer that draws still read makes
// the browser's GL (ANGLE) copy all of it first, which cost 45 microseconds a draw for a
// 256 KB buffer, ten times what the draw takes otherwise.
void stream(GLenum target, GLuint buffer, const void* data, size_t bytes) {
    emscripten_glBindBuffer(target, buffer);
    emscripten_glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

// ---------------------------------------------------------------------------------------------
// Matrices

float* topOf(GLenum mode) {
    return mode == GL_PROJECTION ? matrices.projection[matrices.projectionTop]
                                 : matrices.modelview[matrices.modelviewTop];
}

float* currentMatrix() {
    return topOf(matrices.mode);
}

// out = a * b, column-major; out may be neither input.
void multiply(const float* a, const float* b, float* out) {
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

void multiplyCurrent(const double* m) {
    float right[16], product[16];
    for (int32_t i = 0; i < 16; ++i) right[i] = static_cast<float>(m[i]);
    float* top = currentMatrix();
    multiply(top, right, product);
    std::memcpy(top, product, sizeof product);
    ++matrices.version;
}

// The projection times the modelview, as the vertex shader and the facing test apply it.
void combinedMatrix(float* out) {
    multiply(topOf(GL_PROJECTION), topOf(GL_MODELVIEW), out);
}

// ---------------------------------------------------------------------------------------------
// Vertices: client arrays and immediate vertices, converted to the interleaved layout.

struct Staging {
    float* vertices;
    int32_t vertexCapacity;
    uint16_t* indices;
    int32_t indexCapacity;
    int32_t indexCount;
};
Staging staging;

struct Immediate {
    bool inside;  // between glBegin and glEnd
    GLenum mode;
    float* vertices;
    int32_t count, capacity;
};
Immediate immediate;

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

bool addIndex(uint16_t index) {
    if (staging.indexCount == staging.indexCapacity) {
        const int32_t grown = staging.indexCapacity ? 2 * staging.indexCapacity : 4096;
        uint16_t* moved = static_cast<uint16_t*>(std::realloc(staging.indices, sizeof(uint16_t) * grown));
        if (!moved) {
            fail(GL_OUT_OF_MEMORY);
            return false;
        }
        staging.indices = moved;
        staging.indexCapacity = grown;
    }
    staging.indices[staging.indexCount++] = index;
    return true;
}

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
    const size_t element =
        array.stride ? static_cast<size_t>(array.stride) : sizeOfType(array.type) * array.size;
    const uint8_t* p = static_cast<const uint8_t*>(array.pointer) + element * i + sizeOfType(array.type) * k;
    switch (array.type) {
        case GL_FLOAT: {
            float v;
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

// Converts array elements first .. first + count - 1 into staging.vertices.
bool convertArrays(int32_t first, int32_t count) {
    if (!reserveFloats(&staging.vertices, &staging.vertexCapacity, count)) return false;
    const ClientArray& position = fixed.vertexArray;
    const ClientArray& texCoord = fixed.texCoordArray;
    const ClientArray& colour = fixed.colourArray;
    for (int32_t v = 0; v < count; ++v) {
        float* out = staging.vertices + vertexFloats * v;
        const int32_t i = first + v;
        out[2] = 0.0f;
        out[3] = 1.0f;
        for (int32_t k = 0; k < position.size; ++k) out[k] = fetch(position, i, k, false);
        if (texCoord.enabled)
            for (int32_t k = 0; k < 2; ++k)
                out[4 + k] = k < texCoord.size ? fetch(texCoord, i, k, false) : 0.0f;
        if (colour.enabled) {
            out[9] = 1.0f;
            for (int32_t k = 0; k < colour.size; ++k) out[6 + k] = fetch(colour, i, k, true);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

int32_t fogStage() {
    if (!fixed.fog) return FOG_NONE;
    if (fixed.fogMode == GL_LINEAR) return FOG_LINEAR;
    return fixed.fogMode == GL_EXP2 ? FOG_EXP2 : FOG_EXP;
}

int32_t textureStage() {
    if (!fixed.texturing || !complete(textures.current)) return STAGE_NONE;
    if (fixed.texEnvMode == GL_REPLACE)
        return textures.current->format == GL_RGBA ? STAGE_REPLACE_RGBA : STAGE_REPLACE_RGB;
    // DECAL on an RGB image is REPLACE; MODULATE and the rest multiply.
    if (fixed.texEnvMode == GL_DECAL && textures.current->format == GL_RGB) return STAGE_REPLACE_RGB;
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
    if (program->matrixVersion != matrices.version) {
        float mvp[16];
        combinedMatrix(mvp);
        emscripten_glUniformMatrix4fv(program->mvp, 1, GL_FALSE, mvp);
        const float* mv = topOf(GL_MODELVIEW);
        emscripten_glUniform4f(program->eyeZ, mv[2], mv[6], mv[10], mv[14]);
        program->matrixVersion = matrices.version;
    }
    if (program->fogParams >= 0) {
        const float range = fixed.fogEnd - fixed.fogStart;
        emscripten_glUniform4f(program->fogParams, fixed.fogStart, range != 0.0f ? 1.0f / range : 0.0f,
                               fixed.fogDensity, fixed.fogEnd);
        emscripten_glUniform3f(program->fogColour, fixed.fogColour[0], fixed.fogColour[1],
                               fixed.fogColour[2]);
    }
    return true;
}

// Points the attributes at the vertices streamed at `offset`; arrays the draw does not have
// read the current texture coordinate and colour.
void pointAttributes(size_t offset, bool texCoords, bool colours) {
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, pipeline.vertexBuffer);
    const auto at = [offset](int32_t floats) { return reinterpret_cast<const void*>(offset + 4 * floats); };
    emscripten_glVertexAttribPointer(positionAttribute, 4, GL_FLOAT, GL_FALSE, vertexBytes, at(0));
    if (texCoords) {
        emscripten_glEnableVertexAttribArray(texCoordAttribute);
        emscripten_glVertexAttribPointer(texCoordAttribute, 2, GL_FLOAT, GL_FALSE, vertexBytes, at(4));
    } else {
        emscripten_glDisableVertexAttribArray(texCoordAttribute);
        emscripten_glVertexAttrib4f(texCoordAttribute, fixed.texCoord[0], fixed.texCoord[1], 0.0f, 1.0f);
    }
    if (colours) {
        emscripten_glEnableVertexAttribArray(colourAttribute);
        emscripten_glVertexAttribPointer(colourAttribute, 4, GL_FLOAT, GL_FALSE, vertexBytes, at(6));
    } else {
        emscripten_glDisableVertexAttribArray(colourAttribute);
        emscripten_glVertexAttrib4f(colourAttribute, fixed.colour[0], fixed.colour[1], fixed.colour[2],
                                    fixed.colour[3]);
    }
}

void drawStagedIndices(GLenum primitive) {
    if (!staging.indexCount) return;
    stream(GL_ELEMENT_ARRAY_BUFFER, pipeline.indexBuffer, staging.indices,
           sizeof(uint16_t) * staging.indexCount);
    emscripten_glDrawElements(primitive, staging.indexCount, GL_UNSIGNED_SHORT, nullptr);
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
        const float* v = staging.vertices + vertexFloats * element[corners[k]];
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
        staging.indexCount = 0;
        for (int32_t p = 0; p < polygons; ++p) {
            int32_t corners[64];
            const int32_t count = polygonCorners(mode, p, n, corners);
            const float area = windowArea(mvp, element, corners, count);
            // A face seen edge-on or crossing the eye plane is taken as front-facing.
            const bool front = area == 0.0f || ((area > 0.0f) == (fixed.frontFace == GL_CCW));
            if (fixed.culling &&
                (fixed.cullFace == GL_FRONT_AND_BACK || (fixed.cullFace == GL_FRONT) == front))
                continue;
            if ((front ? fixed.frontMode : fixed.backMode) != pass) continue;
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
    return fixed.frontMode == GL_FILL && fixed.backMode == GL_FILL;
}

// Draws `count` staged vertices as `mode`, in order.
void drawStagedSequence(GLenum mode, int32_t count, bool texCoords, bool colours) {
    if (count <= 0 || !preparePipeline() || !useProgram()) return;
    stream(GL_ARRAY_BUFFER, pipeline.vertexBuffer, staging.vertices,
           static_cast<size_t>(vertexBytes) * count);
    const size_t offset = 0;
    if (!facesPrimitive(mode) ||
        (fillOnly() && mode != GL_QUADS && mode != GL_QUAD_STRIP && mode != GL_POLYGON)) {
        pointAttributes(offset, texCoords, colours);
        emscripten_glDrawArrays(mode, 0, count);
        return;
    }
    if (fillOnly() && mode == GL_QUADS) {
        emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pipeline.quadIndexBuffer);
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

}  // namespace

void glLayerForgetContext() {
    for (TextureRecord& record : textures.records) std::free(record.pixels);
    std::free(staging.vertices);
    std::free(staging.indices);
    std::free(immediate.vertices);
    textures = TextureTable{};
    pipeline = Pipeline{};
    staging = Staging{};
    immediate = Immediate{};
    setDefaults();
}

// ---------------------------------------------------------------------------------------------
// Entry points. The state records start zeroed; the first call sets GL's defaults.

namespace {
struct Defaults {
    Defaults() { setDefaults(); }
};
Defaults defaults;
}  // namespace

extern "C" {

GLenum glGetError() {
    const GLenum own = fixed.error;
    fixed.error = GL_NO_ERROR;
    return own != GL_NO_ERROR ? own : emscripten_glGetError();
}

void glEnable(GLenum cap) {
    if (cap == GL_TEXTURE_2D)
        fixed.texturing = true;
    else if (cap == GL_FOG)
        fixed.fog = true;
    else {
        if (cap == GL_CULL_FACE) fixed.culling = true;
        emscripten_glEnable(cap);
    }
}

void glDisable(GLenum cap) {
    if (cap == GL_TEXTURE_2D)
        fixed.texturing = false;
    else if (cap == GL_FOG)
        fixed.fog = false;
    else {
        if (cap == GL_CULL_FACE) fixed.culling = false;
        emscripten_glDisable(cap);
    }
}

GLboolean glIsEnabled(GLenum cap) {
    switch (cap) {
        case GL_TEXTURE_2D:
            return fixed.texturing;
        case GL_FOG:
            return fixed.fog;
        case GL_VERTEX_ARRAY:
            return fixed.vertexArray.enabled;
        case GL_TEXTURE_COORD_ARRAY:
            return fixed.texCoordArray.enabled;
        case GL_COLOR_ARRAY:
            return fixed.colourArray.enabled;
        default:
            return emscripten_glIsEnabled(cap);
    }
}

void glEnableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY)
        fixed.vertexArray.enabled = true;
    else if (array == GL_TEXTURE_COORD_ARRAY)
        fixed.texCoordArray.enabled = true;
    else if (array == GL_COLOR_ARRAY)
        fixed.colourArray.enabled = true;
    else
        fail(GL_INVALID_ENUM);
}

void glDisableClientState(GLenum array) {
    if (array == GL_VERTEX_ARRAY)
        fixed.vertexArray.enabled = false;
    else if (array == GL_TEXTURE_COORD_ARRAY)
        fixed.texCoordArray.enabled = false;
    else if (array == GL_COLOR_ARRAY)
        fixed.colourArray.enabled = false;
    else
        fail(GL_INVALID_ENUM);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (size < 2 || size > 4) return fail(GL_INVALID_VALUE);
    const bool enabled = fixed.vertexArray.enabled;
    fixed.vertexArray = ClientArray{enabled, size, type, stride, pointer};
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (size < 1 || size > 4) return fail(GL_INVALID_VALUE);
    const bool enabled = fixed.texCoordArray.enabled;
    fixed.texCoordArray = ClientArray{enabled, size, type, stride, pointer};
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
    if (size < 3 || size > 4) return fail(GL_INVALID_VALUE);
    const bool enabled = fixed.colourArray.enabled;
    fixed.colourArray = ClientArray{enabled, size, type, stride, pointer};
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (first < 0 || count < 0) return fail(GL_INVALID_VALUE);
    // GL draws nothing from arrays without positions.
    if (!fixed.vertexArray.enabled || !count || !convertArrays(first, count)) return;
    drawStagedSequence(mode, count, fixed.texCoordArray.enabled, fixed.colourArray.enabled);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    if (count < 0) return fail(GL_INVALID_VALUE);
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)
        return fail(GL_INVALID_ENUM);
    if (!fixed.vertexArray.enabled || !count) return;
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
    stream(GL_ARRAY_BUFFER, pipeline.vertexBuffer, staging.vertices,
           static_cast<size_t>(vertexBytes) * range);
    pointAttributes(0, fixed.texCoordArray.enabled, fixed.colourArray.enabled);
    staging.indexCount = 0;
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

// Immediate mode: each vertex takes the current colour and texture coordinate.
void glBegin(GLenum mode) {
    if (immediate.inside) return fail(GL_INVALID_OPERATION);
    immediate.inside = true;
    immediate.mode = mode;
    immediate.count = 0;
}

void glVertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    if (!immediate.inside) return;
    if (!reserveFloats(&immediate.vertices, &immediate.capacity, immediate.count + 1)) return;
    float* out = immediate.vertices + vertexFloats * immediate.count++;
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
    out[4] = fixed.texCoord[0], out[5] = fixed.texCoord[1];
    std::memcpy(out + 6, fixed.colour, sizeof fixed.colour);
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
    if (!immediate.inside) return fail(GL_INVALID_OPERATION);
    immediate.inside = false;
    if (!reserveFloats(&staging.vertices, &staging.vertexCapacity, immediate.count)) return;
    std::memcpy(staging.vertices, immediate.vertices, sizeof(float) * vertexFloats * immediate.count);
    drawStagedSequence(immediate.mode, immediate.count, true, true);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    fixed.colour[0] = red, fixed.colour[1] = green, fixed.colour[2] = blue, fixed.colour[3] = alpha;
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    glColor4f(red, green, blue, 1.0f);
}

void glColor3fv(const GLfloat* v) {
    glColor4f(v[0], v[1], v[2], 1.0f);
}

void glColor4fv(const GLfloat* v) {
    glColor4f(v[0], v[1], v[2], v[3]);
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    fixed.texCoord[0] = s, fixed.texCoord[1] = t;
}

// Matrices

void glMatrixMode(GLenum mode) {
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) return fail(GL_INVALID_ENUM);
    matrices.mode = mode;
}

void glLoadIdentity() {
    float* top = currentMatrix();
    std::memset(top, 0, sizeof(float) * 16);
    top[0] = top[5] = top[10] = top[15] = 1.0f;
    ++matrices.version;
}

void glPushMatrix() {
    const bool projection = matrices.mode == GL_PROJECTION;
    int32_t* top = projection ? &matrices.projectionTop : &matrices.modelviewTop;
    if (*top + 1 >= (projection ? projectionDepth : modelviewDepth)) return fail(GL_STACK_OVERFLOW);
    const float* below = currentMatrix();
    ++*top;
    std::memcpy(currentMatrix(), below, sizeof(float) * 16);
}

void glPopMatrix() {
    int32_t* top = matrices.mode == GL_PROJECTION ? &matrices.projectionTop : &matrices.modelviewTop;
    if (*top == 0) return fail(GL_STACK_UNDERFLOW);
    --*top;
    ++matrices.version;
}

void glMultMatrixd(const GLdouble* m) {
    multiplyCurrent(m);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    // Column 3 gains the matrix times (x, y, z): exactly what multiplying by the translation does.
    float* m = currentMatrix();
    for (int32_t r = 0; r < 4; ++r) m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
    ++matrices.version;
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    float* m = currentMatrix();
    for (int32_t r = 0; r < 4; ++r) {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
    ++matrices.version;
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    if (left == right || bottom == top || zNear == zFar) return fail(GL_INVALID_VALUE);
    const double m[16] = {2.0 / (right - left),
                          0.0,
                          0.0,
                          0.0,
                          0.0,
                          2.0 / (top - bottom),
                          0.0,
                          0.0,
                          0.0,
                          0.0,
                          -2.0 / (zFar - zNear),
                          0.0,
                          -(right + left) / (right - left),
                          -(top + bottom) / (top - bottom),
                          -(zFar + zNear) / (zFar - zNear),
                          1.0};
    multiplyCurrent(m);
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
    glOrtho(left, right, bottom, top, -1.0, 1.0);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double radians = fovy / 2.0 * 3.14159265358979323846 / 180.0;
    const double sine = std::sin(radians), depth = zFar - zNear;
    // GLU leaves the matrix alone for a degenerate frustum.
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return;
    const double f = std::cos(radians) / sine;
    const double m[16] = {f / aspect,
                          0.0,
                          0.0,
                          0.0,
                          0.0,
                          f,
                          0.0,
                          0.0,
                          0.0,
                          0.0,
                          -(zFar + zNear) / depth,
                          -1.0,
                          0.0,
                          0.0,
                          -2.0 * zNear * zFar / depth,
                          0.0};
    multiplyCurrent(m);
}

// Fixed-function state without a WebGL counterpart

void glTexEnvi(GLenum target, GLenum pname, GLint param) {
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) return fail(GL_INVALID_ENUM);
    if (param != GL_MODULATE && param != GL_REPLACE && param != GL_DECAL) return fail(GL_INVALID_ENUM);
    fixed.texEnvMode = static_cast<GLenum>(param);
}

void glFogf(GLenum pname, GLfloat param) {
    switch (pname) {
        case GL_FOG_MODE: {
            const GLenum mode = static_cast<GLenum>(param);
            if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2) return fail(GL_INVALID_ENUM);
            fixed.fogMode = mode;
            break;
        }
        case GL_FOG_START:
            fixed.fogStart = param;
            break;
        case GL_FOG_END:
            fixed.fogEnd = param;
            break;
        case GL_FOG_DENSITY:
            if (param < 0.0f) return fail(GL_INVALID_VALUE);
            fixed.fogDensity = param;
            break;
        default:
            fail(GL_INVALID_ENUM);
    }
}

void glFogi(GLenum pname, GLint param) {
    glFogf(pname, static_cast<GLfloat>(param));
}

void glFogfv(GLenum pname, const GLfloat* params) {
    if (pname != GL_FOG_COLOR) return glFogf(pname, params[0]);
    for (int32_t k = 0; k < 4; ++k)
        fixed.fogColour[k] = params[k] < 0.0f ? 0.0f : params[k] > 1.0f ? 1.0f : params[k];
}

void glHint(GLenum target, GLenum mode) {
    // Fog is always computed per pixel, which is what GL_NICEST asks; the other hints are
    // free for GL to ignore, and WebGL has none of them.
    (void)target;
    (void)mode;
}

void glPolygonMode(GLenum face, GLenum mode) {
    if (mode != GL_FILL && mode != GL_LINE && mode != GL_POINT) return fail(GL_INVALID_ENUM);
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) fixed.frontMode = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) fixed.backMode = mode;
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) fail(GL_INVALID_ENUM);
}

void glCullFace(GLenum mode) {
    fixed.cullFace = mode;
    emscripten_glCullFace(mode);
}

void glFrontFace(GLenum mode) {
    fixed.frontFace = mode;
    emscripten_glFrontFace(mode);
}

void glPixelStorei(GLenum pname, GLint param) {
    // Rows are converted here into tight ones; WebGL keeps alignment 1.
    if (param != 1 && param != 2 && param != 4 && param != 8) return fail(GL_INVALID_VALUE);
    if (pname == GL_UNPACK_ALIGNMENT)
        fixed.unpackAlignment = param;
    else if (pname == GL_PACK_ALIGNMENT)
        fixed.packAlignment = param;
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
    if (pname == GL_MATRIX_MODE)
        *params = static_cast<GLint>(matrices.mode);
    else if (pname == GL_TEXTURE_BINDING_2D)
        *params = textures.current ? static_cast<GLint>(textures.current->name) : 0;
    else
        emscripten_glGetIntegerv(pname, params);
}

// Textures

void glGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
        // Names the caller bound without generating them are taken too.
        do ++textures.nextName;
        while (findTexture(textures.nextName));
        names[i] = textures.nextName;
    }
}

void glBindTexture(GLenum target, GLuint name) {
    if (target != GL_TEXTURE_2D) return fail(GL_INVALID_ENUM);
    TextureRecord* texture = nullptr;
    if (name) {
        texture = findTexture(name);
        if (!texture) texture = makeTexture(name);
        if (!texture) return fail(GL_OUT_OF_MEMORY);
        texture->bound = true;
    }
    textures.current = texture;
    emscripten_glBindTexture(GL_TEXTURE_2D, texture ? texture->object : 0);
}

GLboolean glIsTexture(GLuint name) {
    const TextureRecord* texture = name ? findTexture(name) : nullptr;
    return texture && texture->bound;
}

void glDeleteTextures(GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
        TextureRecord* texture = names[i] ? findTexture(names[i]) : nullptr;
        if (!texture) continue;
        if (textures.current == texture) glBindTexture(GL_TEXTURE_2D, 0);
        emscripten_glDeleteTextures(1, &texture->object);
        std::free(texture->pixels);
        *texture = TextureRecord{};
    }
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    TextureRecord* texture = textures.current;
    if (target != GL_TEXTURE_2D || !texture)
        return fail(target != GL_TEXTURE_2D ? GL_INVALID_ENUM : GL_INVALID_OPERATION);
    if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP)
        param = GL_CLAMP_TO_EDGE;
    if (pname == GL_TEXTURE_MIN_FILTER) texture->minFilter = static_cast<GLenum>(param);
    emscripten_glTexParameteri(target, pname, param);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    if (!validUpload(target, internalFormat, border, format, type)) return;
    if (level == 0) {
        storeLevelZero(internalFormat, width, height, format, pixels);
        return;
    }
    // Other levels go to WebGL only; level 0's copy is what reads back.
    const GLenum base = baseFormatOf(internalFormat);
    uint8_t* image = convertImage(base, width, height, format, pixels);
    if (!image) return fail(GL_OUT_OF_MEMORY);
    emscripten_glTexImage2D(GL_TEXTURE_2D, level, base, width, height, 0, base, GL_UNSIGNED_BYTE, image);
    std::free(image);
    if (textures.current) textures.current->mipmapped = true;
}

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height) {
    TextureRecord* texture = textures.current;
    if (!preparePipeline()) return;
    if (pipeline.alphaBits < 0) emscripten_glGetIntegerv(GL_ALPHA_BITS, &pipeline.alphaBits);
    if (texture && level == 0 && texture->storage == GL_RGBA && pipeline.alphaBits == 0 && !texture->stale) {
        // WebGL copies nothing from a drawing buffer without alpha into an RGBA texture, where
        // GL reads the missing alpha as 1. The texture is kept as RGB from here on, whose
        // alpha samples as 1 as well; it keeps its format for the texture environment.
        const int32_t count = texture->width * texture->height;
        uint8_t* rgb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count) * 3 + 1));
        if (!rgb) return fail(GL_OUT_OF_MEMORY);
        for (int32_t i = 0; i < count; ++i) std::memcpy(rgb + 3 * i, texture->pixels + 4 * i, 3);
        emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texture->width, texture->height, 0, GL_RGB,
                                GL_UNSIGNED_BYTE, rgb);
        std::free(rgb);
        texture->storage = GL_RGB;
        texture->mipmapped = false;
    }
    emscripten_glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    if (texture && level == 0) texture->stale = true;
}

void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    const TextureRecord* texture = textures.current;
    if (target != GL_TEXTURE_2D || level < 0) return fail(GL_INVALID_ENUM);
    const bool present = texture && texture->format && (level == 0 || texture->mipmapped);
    const int32_t width = present ? texture->width >> level : 0,
                  height = present ? texture->height >> level : 0;
    switch (pname) {
        case GL_TEXTURE_WIDTH:
            *params = present ? (width > 0 ? width : 1) : 0;
            break;
        case GL_TEXTURE_HEIGHT:
            *params = present ? (height > 0 ? height : 1) : 0;
            break;
        case GL_TEXTURE_INTERNAL_FORMAT:
            *params = present ? static_cast<GLint>(texture->format) : 1;
            break;
        default:
            fail(GL_INVALID_ENUM);
    }
}

void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
    TextureRecord* texture = textures.current;
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || level != 0 || !componentsOf(format))
        return fail(GL_INVALID_ENUM);
    if (!texture || !texture->format) return;
    if (texture->stale) {
        // Level 0 changed on the GPU: read it back through a framebuffer holding the texture.
        GLuint framebuffer = 0;
        emscripten_glGenFramebuffers(1, &framebuffer);
        emscripten_glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        emscripten_glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                          texture->object, 0);
        const bool readable = emscripten_glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        const size_t bytes = static_cast<size_t>(texture->width) * texture->height * 4;
        uint8_t* rgba = readable ? static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)) : nullptr;
        if (rgba) {
            emscripten_glReadPixels(0, 0, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            const int32_t out = texture->format == GL_RGBA ? 4 : 3;
            for (int32_t i = 0; i < texture->width * texture->height; ++i)
                std::memcpy(texture->pixels + out * i, rgba + 4 * i, out);
            texture->stale = false;
            std::free(rgba);
        }
        emscripten_glBindFramebuffer(GL_FRAMEBUFFER, 0);
        emscripten_glDeleteFramebuffers(1, &framebuffer);
        if (texture->stale) return fail(GL_INVALID_OPERATION);
    }
    const int32_t in = texture->format == GL_RGBA ? 4 : 3, out = componentsOf(format);
    const size_t stride = paddedRow(static_cast<size_t>(texture->width) * out, fixed.packAlignment);
    for (int32_t y = 0; y < texture->height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(pixels) + stride * y;
        const uint8_t* source = texture->pixels + static_cast<size_t>(y) * texture->width * in;
        for (int32_t x = 0; x < texture->width; ++x) {
            const uint8_t* t = source + in * x;
            const uint8_t rgba[4] = {t[0], t[1], t[2], in == 4 ? t[3] : static_cast<uint8_t>(255)};
            uint8_t* o = row + out * x;
            switch (format) {
                case GL_RGB:
                    o[0] = rgba[0], o[1] = rgba[1], o[2] = rgba[2];
                    break;
                case GL_BGR:
                    o[0] = rgba[2], o[1] = rgba[1], o[2] = rgba[0];
                    break;
                case GL_RGBA:
                    std::memcpy(o, rgba, 4);
                    break;
                case GL_BGRA:
                    o[0] = rgba[2], o[1] = rgba[1], o[2] = rgba[0], o[3] = rgba[3];
                    break;
                case GL_LUMINANCE:
                    o[0] = rgba[0];
                    break;
                default:  // GL_LUMINANCE_ALPHA
                    o[0] = rgba[0], o[1] = rgba[3];
                    break;
            }
        }
    }
}

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, const void* data) {
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || !componentsOf(format) ||
        !baseFormatOf(internalFormat))
        return GLU_INVALID_ENUM;
    // GLU would first scale other sizes to powers of two; the show's images are powers of two,
    // and WebGL 1 makes mipmaps of no others.
    if (!powerOfTwo(width) || !powerOfTwo(height)) return GLU_INVALID_VALUE;
    if (!storeLevelZero(internalFormat, width, height, format, data)) return GLU_OUT_OF_MEMORY;
    // The browser's reduction (a box filter) stands for GLU's, which also averages 2 x 2 texels.
    emscripten_glGenerateMipmap(GL_TEXTURE_2D);
    textures.current->mipmapped = true;
    return 0;
}

}  // extern "C"
