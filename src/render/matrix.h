// The placement-matrix helpers, and the camera's view applied to the current GL matrix.
#pragma once

#include "core/matrix.h"

// Multiplies the current GL matrix by the look-at matrix of eye, target and up.
void LookAt(const Vec3& eye, const Vec3& lookAtPoint, const Vec3& up);
