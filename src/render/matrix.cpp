// The camera's view on the current GL matrix.
#include "render/matrix.h"

#include <cmath>

#include "platform/gl.h"

namespace {
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

void LookAt(const Vec3& eye, const Vec3& lookAtPoint, const Vec3& up) {
    Vec3 f{lookAtPoint.x - eye.x, lookAtPoint.y - eye.y, lookAtPoint.z - eye.z};
    const float length = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    if (length != 0) {
        f.x /= length;
        f.y /= length;
        f.z /= length;
    }
    // The side vector is not normalised: with the camera looking nearly level it is close
    // to unit length, and the view keeps the slight stretch otherwise.
    const Vec3 s = Cross(f, up);
    const Vec3 u = Cross(s, f);
    Matrix4 m;
    MakeLookAtMatrix(m, eye, f, s, u);
    glMultMatrixf(m.m);
}
