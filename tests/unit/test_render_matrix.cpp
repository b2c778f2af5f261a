// Placement matrices and the look-at matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gl.h"
#include "render/matrix.h"
#include "test_render_support.h"

namespace {

// Checks the functions that build, combine and apply 4 x 4 matrices, then LookAt on a real GL
// matrix stack. Matrix4 is stored by columns, so row r of column c is element 4 * c + r and the
// translation sits in elements 12 to 14. The Euler tests compare against products of the small
// row-major M3 rotations, which share no code with the functions under test. Other expected values
// are worked out by hand or by applying the steps one at a time to a point.
constexpr float kHalfPi = 1.57079632679f;

// Plain 3 x 3 rotations, row-major, for an independent check of the element table.
struct M3 {
    // Indexed row, then column, the transpose of Matrix4's storage order.
    float a[3][3];
};
// Applied to a column vector, the product performs y first and then x. The result starts at zero
// because the loop adds into it.
M3 Mul(const M3& x, const M3& y) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.a[i][j] += x.a[i][k] * y.a[k][j];
    return r;
}
// A positive quarter turn sends y to +z.
M3 Rx(float t) {
    return {{{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}}};
}
// A positive quarter turn sends z to +x and x to -z.
M3 Ry(float t) {
    return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}};
}
// A positive quarter turn sends x to +y.
M3 Rz(float t) {
    return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
}

void ExpectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(Matrix, EulerTransformIsRyRxRzThenTranslation) {
    // No turn, a quarter turn about each axis alone, then mixed angles; 7.0 is more than a full
    // turn, so angles need not be reduced beforehand.
    const Vec3 angleSets[] = {{0, 0, 0},       {0, kHalfPi, 0},     {kHalfPi, 0, 0},
                              {0, 0, kHalfPi}, {0.3f, -1.1f, 2.5f}, {4.0f, 7.0f, -5.0f}};
    for (const Vec3& angles : angleSets) {
        Matrix4 m;
        MakeEulerTransform(m, angles, {7, 8, 9});
        // The turn about z acts first and the one about y last. Single-axis angles cannot reveal a
        // wrong order; the mixed sets do.
        const M3 r = Mul(Mul(Ry(angles.y), Rx(angles.x)), Rz(angles.z));
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(m[4 * col + row], r.a[row][col], 1e-5f)
                    << angles.x << " " << angles.y << " " << angles.z << " @" << row << col;
        EXPECT_EQ(m[3], 0.0f);
        EXPECT_EQ(m[7], 0.0f);
        EXPECT_EQ(m[11], 0.0f);
        EXPECT_EQ(m[12], 7.0f);
        EXPECT_EQ(m[13], 8.0f);
        EXPECT_EQ(m[14], 9.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
    // The heading convention the track relies on: a quarter turn about y sends x to -z.
    Matrix4 m;
    MakeEulerTransform(m, {0, kHalfPi, 0}, {});
    // Element 2 is the z part of where x goes, element 8 the x part of where z goes.
    EXPECT_NEAR(m[2], -1, 1e-6f);
    EXPECT_NEAR(m[8], 1, 1e-6f);
    MakeEulerTransform(m, {kHalfPi, 0, 0}, {});
    EXPECT_NEAR(m[6], 1, 1e-6f);
    EXPECT_NEAR(m[9], -1, 1e-6f);
}

TEST(Matrix, ScaledEulerScalesAlongTheModelsOwnAxes) {
    const Vec3 angles{0.4f, 1.2f, -0.7f};
    Matrix4 plain, unit, scaled;
    MakeEulerTransform(plain, angles, {1, 2, 3});
    MakeScaledEulerTransform(unit, {1, 1, 1}, angles, {1, 2, 3});
    // Exact equality: a scale of 1 must not change even the last bit.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(unit[i], plain[i]) << i;

    MakeScaledEulerTransform(scaled, {2, 3, 4}, angles, {1, 2, 3});
    const Vec3 p{1, -1, 0.5f};
    Vec3 viaScale, expected;
    TransformPoint(viaScale, scaled, p);
    // Scaling comes before the rotation: (1, -1, 0.5) becomes (2, -3, 2), then is turned and
    // moved.
    TransformPoint(expected, plain, {2 * p.x, 3 * p.y, 4 * p.z});
    ExpectVec(viaScale, expected.x, expected.y, expected.z);
}

TEST(Matrix, MultiplyAppliesInnerFirst) {
    Matrix4 inner, outer, out;
    MakeTranslation(inner, 1, 0, 0);
    MakeEulerTransform(outer, {0, kHalfPi, 0}, {5, 0, 0});
    MultiplyMatrix(out, inner, outer);
    // The inner matrix moves the origin to (1, 0, 0), the quarter turn takes that to (0, 0, -1),
    // and adding (5, 0, 0) gives (5, 0, -1). The opposite order would give (6, 0, 0).
    ExpectVec({out[12], out[13], out[14]}, 5, 0, -1);

    // General operands with rubbish in the bottom row: it is neither read nor kept.
    MakeScaledEulerTransform(inner, {1, 2, 3}, {0.2f, 0.5f, 0.9f}, {4, -2, 1});
    MakeEulerTransform(outer, {-1.0f, 0.3f, 2.0f}, {-3, 6, 2});
    inner[3] = inner[7] = inner[11] = inner[15] = 42;
    outer[3] = outer[7] = outer[11] = outer[15] = -13;
    MultiplyMatrix(out, inner, outer);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[15], 1.0f);
    // The combined matrix must move a point as the inner and then the outer matrix would.
    const Vec3 p{0.5f, -2, 3};
    Vec3 once, step, twice;
    TransformPoint(once, out, p);
    TransformPoint(step, inner, p);
    TransformPoint(twice, outer, step);
    ExpectVec(once, twice.x, twice.y, twice.z);
}

TEST(Matrix, TransformPointIgnoresTheBottomRowAndMayWorkInPlace) {
    Matrix4 m;
    MakeEulerTransform(m, {0.1f, 0.2f, 0.3f}, {10, 20, 30});
    Vec3 reference;
    TransformPoint(reference, m, {1, 2, 3});
    m[3] = 5;
    m[7] = -6;
    m[11] = 7;
    // A zero here would make a perspective divide blow up, so the matching result shows there is
    // none.
    m[15] = 0;
    Vec3 p{1, 2, 3};
    // The point is both input and output; writing x before y and z are computed from the old x
    // would spoil them.
    TransformPoint(p, m, p);
    ExpectVec(p, reference.x, reference.y, reference.z);

    MakeTranslation(m, 1, 2, 3);
    TransformPoint(p, m, {4, 5, 6});
    ExpectVec(p, 5, 7, 9);
}

TEST(Matrix, LookAtMatrixKeepsTheSideVectorUnnormalised) {
    // Looking down -z with an up vector of length 2: s = f x up = (2, 0, 0), u = (0, 2, 0).
    Matrix4 m;
    const Vec3 eye{1, 2, 3};
    MakeLookAtMatrix(m, eye, {0, 0, -1}, {2, 0, 0}, {0, 2, 0});
    // The last column is the eye seen along each axis: -(2 x 1) = -2, -(2 x 2) = -4, and f · eye =
    // -3. With side and up scaled to unit length, the 2s would be 1s.
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -2, -4, -3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
}

TEST(MatrixGL, LookAtMultipliesTheCurrentMatrix) {
    REQUIRE_GL();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The target is ten units away, yet element 10 must be 1: the viewing direction is normalised,
    // while the up vector's length of 2 stays in the result.
    LookAt({1, 2, 3}, {1, 2, -7}, {0, 2, 0});
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -2, -4, -3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;

    // Multiplied onto what is there, not loaded over it.
    glLoadIdentity();
    glTranslatef(0, 0, 100);
    LookAt({1, 2, 3}, {1, 2, -7}, {0, 2, 0});
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // 100 - 3 = 97; loading over the translation would leave -3.
    EXPECT_NEAR(m[14], 97, 1e-4f);

    // Eye on the target: only the 1 at element 15 is left.
    glLoadIdentity();
    // The viewing direction has length zero, so dividing by that length would fill the matrix with
    // NaN instead of zeros.
    LookAt({4, 5, 6}, {4, 5, 6}, {0, 1, 0});
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i == 15 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
