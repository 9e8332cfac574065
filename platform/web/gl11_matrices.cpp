// The web GL layer's matrix stacks and the matrix calls, GLU's projections among them.
#include <cmath>
#include <cstring>

#include "platform/web/gl11_private.h"

namespace gl11 {
namespace {

// Returns a pointer into the layer's own stack storage, so writes through it change the current
// matrix in place.
float* currentMatrix() {
    return topOf(layer.matrices.mode);
}

// out = a * b, column-major; out may be neither input.
void multiply(const float* a, const float* b, float* out) {
    // Column-major: element (row r, column c) sits at index 4*c + r, and each is the dot product
    // of a's row r with b's column c.
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int32_t k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

// Right-multiplies the current top (top = top * m), so m acts on vertices before the matrix
// already there, as in GL; the doubles are narrowed to float first.
void multiplyCurrent(const double* m) {
    float right[16], product[16];
    for (int32_t i = 0; i < 16; ++i) right[i] = static_cast<float>(m[i]);
    float* top = currentMatrix();
    multiply(top, right, product);
    // The product is built apart and copied back because multiply must not write over an input.
    std::memcpy(top, product, sizeof product);
    // Bumping the version makes useProgram upload the combined matrix and eye row again to every
    // program last given an older version.
    ++layer.matrices.version;
}

}  // namespace

// Any mode other than GL_PROJECTION reads the modelview stack.
float* topOf(GLenum mode) {
    return mode == GL_PROJECTION ? layer.matrices.projection[layer.matrices.projectionTop]
                                 : layer.matrices.modelview[layer.matrices.modelviewTop];
}

// The projection times the modelview, as the vertex shader and the facing test apply it.
void combinedMatrix(float* out) {
    // Projection on the left, so a vertex goes through the modelview first.
    multiply(topOf(GL_PROJECTION), topOf(GL_MODELVIEW), out);
}

}  // namespace gl11

using namespace gl11;

extern "C" {

void glMatrixMode(GLenum mode) {
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) return fail(GL_INVALID_ENUM);
    layer.matrices.mode = mode;
}

void glLoadIdentity() {
    float* top = currentMatrix();
    std::memset(top, 0, sizeof(float) * 16);
    top[0] = top[5] = top[10] = top[15] = 1.0f;
    ++layer.matrices.version;
}

void glPushMatrix() {
    const bool projection = layer.matrices.mode == GL_PROJECTION;
    int32_t* top = projection ? &layer.matrices.projectionTop : &layer.matrices.modelviewTop;
    // Checked before moving, so the top index reaches at most depth - 1; on overflow nothing
    // changes.
    if (*top + 1 >= (projection ? projectionDepth : modelviewDepth)) return fail(GL_STACK_OVERFLOW);
    // Read before the index moves so it still points at the old top, which the copy then
    // duplicates; the version stays as the top's value is unchanged.
    const float* below = currentMatrix();
    ++*top;
    std::memcpy(currentMatrix(), below, sizeof(float) * 16);
}

void glPopMatrix() {
    int32_t* top =
        layer.matrices.mode == GL_PROJECTION ? &layer.matrices.projectionTop : &layer.matrices.modelviewTop;
    // Popping the last matrix fails and leaves the stack as it was; otherwise the new top is an
    // older matrix, hence the version bump.
    if (*top == 0) return fail(GL_STACK_UNDERFLOW);
    --*top;
    ++layer.matrices.version;
}

void glMultMatrixd(const GLdouble* m) {
    multiplyCurrent(m);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    // Column 3 gains the matrix times (x, y, z): exactly what multiplying by the translation does.
    float* m = currentMatrix();
    // Example: on the identity, glTranslatef(2, 0, 0) adds 1*2 to m[12], giving a translation of 2
    // in x.
    for (int32_t r = 0; r < 4; ++r) m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
    ++layer.matrices.version;
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    float* m = currentMatrix();
    for (int32_t r = 0; r < 4; ++r) {
        // Scaling columns 0 to 2 equals right-multiplying by diag(x, y, z, 1).
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
    ++layer.matrices.version;
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
    // An empty range would divide by zero; the error leaves the matrix untouched.
    if (left == right || bottom == top || zNear == zFar) return fail(GL_INVALID_VALUE);
    // Example: left 0, right 640 gives scale 2/640 and offset -1, so x = 0 maps to -1 and x = 640
    // to 1.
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
    // Half the vertical angle in radians: fovy 90 gives 45 degrees, so f below is 1.
    const double radians = fovy / 2.0 * 3.14159265358979323846 / 180.0;
    const double sine = std::sin(radians), depth = zFar - zNear;
    // GLU leaves the matrix alone for a degenerate frustum.
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return;
    const double f = std::cos(radians) / sine;
    // The -1 at index 11 puts -z into w, which gives the perspective divide.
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

}  // extern "C"
