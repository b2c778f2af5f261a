// Placement matrices in OpenGL's column-major element order.
#include "core/matrix.h"

#include <cmath>

#include "core/maths.h"

// Treats the point as having w = 1 and ignores the bottom row. The coordinates are copied first,
// so out may be the same object as point.
void TransformPoint(Vec3& out, const Matrix4& m, const Vec3& point) {
    const float x = point.x, y = point.y, z = point.z;
    out.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    out.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    out.z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// The result applies inner first, then outer. out is written while both are still being read, so
// it must be neither of them.
void MultiplyMatrix(Matrix4& out, const Matrix4& inner, const Matrix4& outer) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            float v = outer[r] * inner[4 * c] + outer[4 + r] * inner[4 * c + 1] +
                      outer[8 + r] * inner[4 * c + 2];
            // Only the fourth column stands for a point, so only it picks up outer's translation.
            if (c == 3)
                v += outer[12 + r];
            out[4 * c + r] = v;
        }
    }
    out[3] = 0;
    out[7] = 0;
    out[11] = 0;
    out[15] = 1;
}

Matrix4& MakeTranslation(Matrix4& out, float x, float y, float z) {
    out = Matrix4{};
    out[0] = out[5] = out[10] = out[15] = 1;
    out[12] = x;
    out[13] = y;
    out[14] = z;
    return out;
}

// Angles are in radians. A point is turned about z, then x, then y, and then moved to position.
Matrix4& MakeEulerTransform(Matrix4& out, const Vec3& angles, const Vec3& position) {
    const float sx = SinF(angles.x), cx = CosF(angles.x);
    const float sy = SinF(angles.y), cy = CosF(angles.y);
    const float sz = SinF(angles.z), cz = CosF(angles.z);
    out[0] = sz * sy * sx + cz * cy;
    out[1] = sz * cx;
    out[2] = sz * sx * cy - sy * cz;
    out[3] = 0;
    out[4] = sy * sx * cz - sz * cy;
    out[5] = cz * cx;
    out[6] = cz * sx * cy + sz * sy;
    out[7] = 0;
    out[8] = sy * cx;
    out[9] = -sx;
    out[10] = cx * cy;
    out[11] = 0;
    out[12] = position.x;
    out[13] = position.y;
    out[14] = position.z;
    out[15] = 1;
    return out;
}

Matrix4& MakeScaledEulerTransform(Matrix4& out, const Vec3& scale, const Vec3& angles,
                                  const Vec3& position) {
    MakeEulerTransform(out, angles, position);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Scaling whole columns stretches the model along its own axes before it is turned; the
    // translation column is left alone.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] *= s[c];
    return out;
}

// s, u and -f become the rows of the rotation, so with unit vectors at right angles a point one
// unit along f from the eye lands at z = -1.
void MakeLookAtMatrix(Matrix4& out, const Vec3& eye, const Vec3& f, const Vec3& s, const Vec3& u) {
    out[0] = s.x;
    out[4] = s.y;
    out[8] = s.z;
    out[1] = u.x;
    out[5] = u.y;
    out[9] = u.z;
    out[2] = -f.x;
    out[6] = -f.y;
    out[10] = -f.z;
    out[3] = out[7] = out[11] = 0;
    // Uses the rotation elements just stored, so it must follow them; it moves the eye to the
    // origin.
    out[12] = -(out[0] * eye.x) - out[4] * eye.y - out[8] * eye.z;
    out[13] = -(out[1] * eye.x) - out[5] * eye.y - out[9] * eye.z;
    out[14] = -(out[2] * eye.x) - out[6] * eye.y - out[10] * eye.z;
    out[15] = 1;
}
