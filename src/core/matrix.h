// Placement-matrix helpers. Every matrix they make is affine (elements 3, 7, 11 are 0 and
// element 15 is 1); those four elements are never read.
#pragma once

#include "core/types.h"

// out = matrix * (point, 1), without a w division. out may be the same Vec3 as point.
void TransformPoint(Vec3& out, const Matrix4& matrix, const Vec3& point);
// out = outer * inner: inner is applied first. out must not share storage with an operand.
void MultiplyMatrix(Matrix4& out, const Matrix4& inner, const Matrix4& outer);
Matrix4& MakeTranslation(Matrix4& out, float x, float y, float z);
// Rotation Ry(angles.y) * Rx(angles.x) * Rz(angles.z), then the translation.
Matrix4& MakeEulerTransform(Matrix4& out, const Vec3& angles, const Vec3& position);
// The same with the three axis columns scaled by scale.x, scale.y, scale.z.
Matrix4& MakeScaledEulerTransform(Matrix4& out, const Vec3& scale, const Vec3& angles,
                                  const Vec3& position);

// The camera's view matrix from the eye and the three axes (see LookAt).
void MakeLookAtMatrix(Matrix4& out, const Vec3& eye, const Vec3& forward, const Vec3& side,
                      const Vec3& upVector);
