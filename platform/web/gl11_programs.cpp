// The web GL layer's pipeline: one shader program for each texture environment and fog mode,
// compiled on first use, and the buffers draws stream their vertices and indices through.
#include <cstdio>
#include <cstring>

#include "platform/web/gl11_private.h"

namespace gl11 {
namespace {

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

}  // namespace

// Buffers and the quads' index buffer; the programs follow one by one as draws need them.
bool preparePipeline() {
    if (layer.pipeline.ready) return true;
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
    emscripten_glGenBuffers(1, &layer.pipeline.quadIndexBuffer);
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, layer.pipeline.quadIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof quadIndices, quadIndices, GL_STATIC_DRAW);
    emscripten_glGenBuffers(1, &layer.pipeline.vertexBuffer);
    emscripten_glGenBuffers(1, &layer.pipeline.indexBuffer);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, layer.pipeline.vertexBuffer);
    emscripten_glEnableVertexAttribArray(positionAttribute);
    // Caller rows come converted and tight.
    emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 1);
    layer.pipeline.alphaBits = -1;
    layer.pipeline.ready = true;
    return true;
}

Program* programFor(int32_t stage, int32_t fog) {
    Program* program = &layer.pipeline.programs[stage][fog];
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

}  // namespace gl11
