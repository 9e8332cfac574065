// What the files of the web page's GL layer share: its state and the helpers one part calls in
// another. gl11.h is the layer's face to the rest of the platform; this header is its own.
//
// The layer draws the fixed-function OpenGL 1.1 the show uses on WebGL 1. It owns the state
// WebGL does not have: the matrix stacks, the current colour and texture coordinate, the client
// arrays, fog, the texture environment, the polygon modes, the texture names (the show binds
// names it never generated) with a copy of each image's level 0 for reading back, and the
// pipeline that stands for all of it: a small family of shader programs, one per
// texture-environment and fog combination, compiled when first needed. Everything else
// (blending, culling, scissor, depth, viewport, clears) goes to WebGL as it is.
//
// Every draw converts its vertices on the processor into one interleaved float layout and
// hands them to WebGL as a new store of one vertex buffer; the matrices go to the shader as
// uniforms. Quads become triangles through a fixed index buffer. WebGL has no polygon mode:
// when a face is to be drawn as lines, its edges are drawn as lines, after culling it here by
// its winding in window space, since the hardware culls only triangles. GL_CLAMP becomes
// CLAMP_TO_EDGE: they differ only where linear filtering reaches past the image's edge, and
// there the show's clamped atlas is black all round, which the black border gives as well.
//
// Limits the show stays within: one texture unit, 2D textures of unsigned bytes, fog computed
// from the eye-space depth per pixel (what GL_NICEST asks), up to 65,536 vertices a draw where
// they are indexed, mipmaps only for power-of-two images. Failures set the error glGetError
// reports and leave the picture without the draw. Main thread only.
//
// The parts, one file each: gl11_state.cpp (the state record, errors, enables, fog and the
// other fixed-function state, and the state WebGL keeps itself), gl11_textures.cpp (names,
// images and their copies), gl11_programs.cpp (shaders and buffers), gl11_matrices.cpp,
// gl11_vertices.cpp (client arrays, immediate mode, conversion to the interleaved layout) and
// gl11_draw.cpp (choosing the program and drawing, polygon modes included).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <webgl/webgl1.h>

#include <cstddef>
#include <cstdint>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace gl11 {

// ---------------------------------------------------------------------------------------------
// State records. Fields start at GL's defaults (zero where none is written), so fresh records
// are a fresh context.

constexpr int32_t modelviewDepth = 32;
constexpr int32_t projectionDepth = 4;

struct MatrixState {
    float modelview[modelviewDepth][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    float projection[projectionDepth][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    int32_t modelviewTop = 0, projectionTop = 0;
    GLenum mode = GL_MODELVIEW;
    uint32_t version = 1;  // bumped at every change of either top
};

// One client array as the caller described it.
struct ClientArray {
    bool enabled;
    GLint size;
    GLenum type;
    GLsizei stride;
    const void* pointer;
};

struct FixedState {
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float texCoord[2] = {};
    ClientArray vertexArray = {}, texCoordArray = {}, colourArray = {};
    bool texturing = false, fog = false;
    GLenum texEnvMode = GL_MODULATE;
    GLenum fogMode = GL_EXP;
    float fogStart = 0.0f, fogEnd = 1.0f, fogDensity = 1.0f, fogColour[4] = {};
    GLenum frontMode = GL_FILL, backMode = GL_FILL;  // polygon modes
    bool culling = false;
    GLenum cullFace = GL_BACK, frontFace = GL_CCW;
    GLint unpackAlignment = 4, packAlignment = 4;
    GLenum error = GL_NO_ERROR;  // the first error since glGetError last read it
};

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

// Vertices: client arrays and immediate vertices, converted to the interleaved layout.

struct Staging {
    float* vertices;
    int32_t vertexCapacity;
    uint16_t* indices;
    int32_t indexCapacity;
    int32_t indexCount;
};

struct Immediate {
    bool inside;  // between glBegin and glEnd
    GLenum mode;
    float* vertices;
    int32_t count, capacity;
};

// Everything the layer keeps between calls. The page has one GL context, so the process has
// one record; a new context starts from a fresh one (glLayerForgetContext).
struct Layer {
    MatrixState matrices;
    FixedState fixed;
    TextureTable textures;
    Pipeline pipeline;
    Staging staging;
    Immediate immediate;
};
extern Layer layer;

// ---------------------------------------------------------------------------------------------
// Shared helpers, by the file that defines them.

// gl11_state.cpp: records `error` unless an earlier one waits for glGetError.
void fail(GLenum error);

// gl11_textures.cpp: whether GL can sample `texture` (null: none bound) with its filters.
bool complete(const TextureRecord* texture);

// gl11_programs.cpp
// Makes the vertex, index and quad-index buffers once per context; true when they are ready.
bool preparePipeline();
// The program for a texture stage and fog stage, compiled on first use; null if it cannot be.
Program* programFor(int32_t stage, int32_t fog);
// Gives `buffer` a new store holding `bytes` of `data` and binds it to `target`.
void stream(GLenum target, GLuint buffer, const void* data, size_t bytes);

// gl11_matrices.cpp
// The top of the modelview or the projection stack.
float* topOf(GLenum mode);
// The projection times the modelview, as the vertex shader and the facing test apply it.
void combinedMatrix(float* out);

// gl11_vertices.cpp
// Appends an index to the staged indices; false (and GL_OUT_OF_MEMORY) if it cannot.
bool addIndex(uint16_t index);
// Converts the enabled client arrays' elements first .. first + count - 1 into the staged vertices.
bool convertArrays(int32_t first, int32_t count);

// gl11_draw.cpp
// Draws `count` staged vertices as `mode`, in order; the staged texture coordinates and
// colours where `texCoords` and `colours` say, the current ones otherwise.
void drawStagedSequence(GLenum mode, int32_t count, bool texCoords, bool colours);

}  // namespace gl11
