// What Emscripten's legacy GL emulation lacks of the GL the show uses, for the show drawn on
// that emulation by the comparison (show_check.py --route emulation; the page itself draws
// through its own layer, platform/web/gl11*.cpp): mipmaps built
// from blue-green-red bytes, which WebGL cannot take, and reading a texture's level 0 back.
// The texture is uploaded again here as red-green-blue, its mipmaps made by WebGL, and a copy
// of level 0 kept for glGetTexImage.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

namespace {

struct KeptLevel {
    GLuint name;
    int32_t width, height;
    uint8_t* rgb;  // rows bottom-up as uploaded, 3 bytes a pixel, unpadded
};
KeptLevel kept[8];

KeptLevel* keptFor(GLuint name, bool create) {
    for (KeptLevel& level : kept)
        if (level.rgb && level.name == name) return &level;
    if (!create) return nullptr;
    for (KeptLevel& level : kept)
        if (!level.rgb) return &level;
    return nullptr;
}

}  // namespace

extern "C" GLint gluBuild2DMipmaps(GLenum target, GLint, GLsizei width, GLsizei height, GLenum format,
                                   GLenum type, const void* data) {
    if (type != GL_UNSIGNED_BYTE || (format != GL_BGR_EXT && format != GL_RGB)) return GLU_INVALID_ENUM;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const int32_t stride = (width * 3 + 3) & ~3;
    auto* rgb = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 3));
    if (!rgb) return GLU_OUT_OF_MEMORY;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = static_cast<const uint8_t*>(data) + y * stride + x * 3;
            uint8_t* out = rgb + (y * width + x) * 3;
            const bool bgr = format == GL_BGR_EXT;
            out[0] = in[bgr ? 2 : 0];
            out[1] = in[1];
            out[2] = in[bgr ? 0 : 2];
        }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glGenerateMipmap(target);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    KeptLevel* level = keptFor(static_cast<GLuint>(bound), true);
    if (!level) {
        std::free(rgb);
        return 0;
    }
    std::free(level->rgb);
    *level = {static_cast<GLuint>(bound), width, height, rgb};
    return 0;
}

extern "C" void glGetTexImage(GLenum, GLint lod, GLenum format, GLenum type, void* pixels) {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const KeptLevel* level = keptFor(static_cast<GLuint>(bound), false);
    if (!level || lod != 0 || format != GL_RGB || type != GL_UNSIGNED_BYTE) return;
    // Rows packed to 4 bytes, as GL's default pack alignment gives them.
    const int32_t stride = (level->width * 3 + 3) & ~3;
    for (int32_t y = 0; y < level->height; ++y)
        std::memcpy(static_cast<uint8_t*>(pixels) + y * stride, level->rgb + y * level->width * 3,
                    level->width * 3);
}
