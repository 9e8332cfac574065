// The GL set-up on a real context: both atlases under their resource names with their wrap
// and filter, and the pixel projection that puts atlas texels on known window pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "shell/display.h"
#include "show/gl_state.h"
#include "show/timer.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "tests/gl/bmp_file.h"
#include "tests/support/gl_window.h"

namespace {

class GlStateTest : public testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(window.ok());
        resetShow();
        show.windowWidth = 640;
        show.windowHeight = 480;
        computeScreenLayout(640, 480);
        setPerspective(640, 480);
        ASSERT_TRUE(initGl(0));
    }
    void TearDown() override { resetShow(); }

    void expectTexture(uint32_t name, GLint wrap, GLint filter) {
        SCOPED_TRACE(testing::Message() << "texture " << name);
        ASSERT_TRUE(glIsTexture(name));
        glBindTexture(GL_TEXTURE_2D, name);
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
        EXPECT_EQ(value, 256);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
        EXPECT_EQ(value, 256);
        const GLenum parameters[] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MIN_FILTER,
                                     GL_TEXTURE_MAG_FILTER};
        const GLint expected[] = {wrap, wrap, filter, filter};
        for (int i = 0; i < 4; ++i) {
            glGetTexParameteriv(GL_TEXTURE_2D, parameters[i], &value);
            EXPECT_EQ(value, expected[i]) << "parameter " << i;
        }
    }

    void expectPixel(int x, int y, const uint8_t* rgb) {
        const GlRgb seen = window.pixel(x, y);
        EXPECT_EQ(seen.r, rgb[0]) << x << ", " << y;
        EXPECT_EQ(seen.g, rgb[1]) << x << ", " << y;
        EXPECT_EQ(seen.b, rgb[2]) << x << ", " << y;
    }

    // Plain texel copies: no blending, white colour, atlas bound.
    void prepareCopy(uint32_t atlas) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        setOrtho(640, 480);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glColor3f(1, 1, 1);
    }

    GlWindow window{640, 480};
};

TEST_F(GlStateTest, AtlasesExistUnderTheirResourceNames) {
    expectTexture(atlasA, GL_REPEAT, GL_NEAREST);
    expectTexture(atlasB, GL_CLAMP, GL_LINEAR);
    EXPECT_NE(show.timer, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLfloat fog[2];
    glGetFloatv(GL_FOG_START, &fog[0]);
    glGetFloatv(GL_FOG_END, &fog[1]);
    EXPECT_FLOAT_EQ(fog[0], 16.0f);
    EXPECT_FLOAT_EQ(fog[1], 32.0f);
}

// drawPixelQuad sets no texture coordinates: with one current coordinate the whole rectangle
// takes one texel. A grid of texels lands on window blocks with the origin top-left.
TEST_F(GlStateTest, PixelQuadShowsTheAtlasTexelsAtKnownWindowPixels) {
    const BmpPicture picture = readBmp(QV_SOURCE_DIR "/resources/atlas_a.bmp");
    ASSERT_TRUE(picture.ok());
    prepareCopy(atlasA);
    for (int ty = 0; ty < 256; ty += 8)
        for (int tx = 0; tx < 256; tx += 8) {
            // t = 1 is the picture's top row.
            glTexCoord2f((tx + 0.5f) / 256.0f, 1.0f - (ty + 0.5f) / 256.0f);
            drawPixelQuad(100 + tx, 50 + ty, 8, 8);
        }
    for (int ty = 0; ty < 256; ty += 8)
        for (int tx = 0; tx < 256; tx += 8) {
            expectPixel(100 + tx, 50 + ty, picture.at(tx, ty));
            expectPixel(100 + tx + 7, 50 + ty + 7, picture.at(tx, ty));
        }
    if (HasFailure()) window.savePpm("gl_state_texels.ppm");
}

// A 1:1 copy of each atlas through the array path the layers use: every window pixel equals
// the picture's pixel, so nothing is flipped, mirrored or colour-swapped.
TEST_F(GlStateTest, AtlasesCopyOneToOne) {
    const struct {
        uint32_t atlas;
        const char* path;
    } cases[] = {{atlasA, QV_SOURCE_DIR "/resources/atlas_a.bmp"},
                 {atlasB, QV_SOURCE_DIR "/resources/atlas_b.bmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const BmpPicture picture = readBmp(c.path);
        ASSERT_TRUE(picture.ok());
        prepareCopy(c.atlas);
        const GLint quad[8] = {356, 100, 100, 100, 100, 356, 356, 356};
        const GLfloat coords[8] = {1, 1, 0, 1, 0, 0, 1, 0};
        glVertexPointer(2, GL_INT, 0, quad);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glLoadIdentity();
        glDrawArrays(GL_QUADS, 0, 4);
        int mismatches = 0;
        std::vector<uint8_t> shown(256 * 256 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(100, 480 - 356, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Read-back rows run bottom-up.
                const uint8_t* seen = &shown[((255 - y) * 256 + x) * 3];
                const uint8_t* want = picture.at(x, y);
                if (seen[0] != want[0] || seen[1] != want[1] || seen[2] != want[2]) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// Atlas A repeats: coordinates above 1 (the debug read-out's small font) land in its lower half.
TEST_F(GlStateTest, AtlasARepeatsAndAtlasBClamps) {
    const BmpPicture pictureA = readBmp(QV_SOURCE_DIR "/resources/atlas_a.bmp");
    const BmpPicture pictureB = readBmp(QV_SOURCE_DIR "/resources/atlas_b.bmp");
    ASSERT_TRUE(pictureA.ok());
    ASSERT_TRUE(pictureB.ok());
    prepareCopy(atlasA);
    // Small-font cell of '#' (35): s = 3/32, t = 1.5 - 3/32 ... the picture's row 128 + 16 + y.
    glTexCoord2f(3.5f / 32.0f + 1.0f, 1.5f - (2.0f + 0.5f) / 32.0f);
    drawPixelQuad(0, 0, 4, 4);
    expectPixel(1, 1, pictureA.at(28, 128 + 16 + 4));

    prepareCopy(atlasB);
    // Far past the right edge: the clamp holds s at the edge, where the linear filter mixes the
    // last column with the black border, never with column 0 from the other side.
    glTexCoord2f(5.0f, 1.0f - 200.5f / 256.0f);
    drawPixelQuad(0, 0, 4, 4);
    const GlRgb seen = window.pixel(1, 1);
    const uint8_t* edge = pictureB.at(255, 200);
    EXPECT_NEAR(seen.r, edge[0] / 2, 1);
    EXPECT_NEAR(seen.g, edge[1] / 2, 1);
    EXPECT_NEAR(seen.b, edge[2] / 2, 1);
}

}  // namespace
