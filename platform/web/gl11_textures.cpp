// Textures for the web GL layer: the names the show binds (chosen or generated), the WebGL
// object behind each and a copy of its level 0 for reading back, uploads converted from the
// caller's rows, and the texture calls.
#include <cstdlib>
#include <cstring>

#include "platform/web/gl11_private.h"

namespace gl11 {
namespace {

TextureRecord* findTexture(GLuint name) {
    for (TextureRecord& record : layer.textures.records)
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
    const size_t stride =
        paddedRow(static_cast<size_t>(width) * componentsOf(format), layer.fixed.unpackAlignment);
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
    TextureRecord* texture = layer.textures.current;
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

}  // namespace

// GL leaves texturing off for a texture it cannot sample, as if the unit were disabled.
bool complete(const TextureRecord* texture) {
    return texture && texture->format && (texture->mipmapped || !isMipmapFilter(texture->minFilter));
}

}  // namespace gl11

using namespace gl11;

extern "C" {

void glGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
        // Names the caller bound without generating them are taken too.
        do ++layer.textures.nextName;
        while (findTexture(layer.textures.nextName));
        names[i] = layer.textures.nextName;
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
    layer.textures.current = texture;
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
        if (layer.textures.current == texture) glBindTexture(GL_TEXTURE_2D, 0);
        emscripten_glDeleteTextures(1, &texture->object);
        std::free(texture->pixels);
        *texture = TextureRecord{};
    }
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    TextureRecord* texture = layer.textures.current;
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
    if (layer.textures.current) layer.textures.current->mipmapped = true;
}

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height) {
    TextureRecord* texture = layer.textures.current;
    if (!preparePipeline()) return;
    if (layer.pipeline.alphaBits < 0) emscripten_glGetIntegerv(GL_ALPHA_BITS, &layer.pipeline.alphaBits);
    if (texture && level == 0 && texture->storage == GL_RGBA && layer.pipeline.alphaBits == 0 &&
        !texture->stale) {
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
    const TextureRecord* texture = layer.textures.current;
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
    TextureRecord* texture = layer.textures.current;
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
    const size_t stride = paddedRow(static_cast<size_t>(texture->width) * out, layer.fixed.packAlignment);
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
    layer.textures.current->mipmapped = true;
    return 0;
}

}  // extern "C"
