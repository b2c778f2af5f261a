#include "core/maths.h"

#include <cmath>

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
// pi / 2 split in two, so that k * kHalfPiHigh is exact for the k the game meets.
constexpr double kHalfPiHigh = 1.5707963267341256e+00;
constexpr double kHalfPiLow = 6.0771005065061922e-11;
constexpr double kPi = 3.14159265358979323846;

// Taylor series on |r| <= pi / 4: the first dropped term is below 1e-16.
double SinPoly(double r) {
    const double r2 = r * r;
    double sum = 0;
    double term = r;
    for (int n = 1; n <= 17; n += 2) {
        sum += term;
        term *= -r2 / static_cast<double>((n + 1) * (n + 2));
    }
    return sum;
}

double CosPoly(double r) {
    const double r2 = r * r;
    double sum = 0;
    double term = 1;
    for (int n = 0; n <= 16; n += 2) {
        sum += term;
        term *= -r2 / static_cast<double>((n + 1) * (n + 2));
    }
    return sum;
}

// x = k * pi / 2 + r with |r| <= pi / 4 (and a little for the split constant).
double Reduce(double x, long long& k) {
    if (std::fabs(x) > 1e9) {
        x = std::fmod(x, 4 * kHalfPi); // exact, and keeps k in range; no game angle is this big
    }
    k = static_cast<long long>(std::floor(x / kHalfPi + 0.5));
    const double kd = static_cast<double>(k);
    return (x - kd * kHalfPiHigh) - kd * kHalfPiLow;
}

double SinReduced(double r, long long k) {
    switch (k & 3) {
    case 0:
        return SinPoly(r);
    case 1:
        return CosPoly(r);
    case 2:
        return -SinPoly(r);
    default:
        return -CosPoly(r);
    }
}

// atan on [0, 1]: above tan(pi / 12) it is shifted by pi / 6 so that the series converges fast.
double AtanUnit(double t) {
    constexpr double kTanPiOver12 = 0.26794919243112270;
    constexpr double kInvSqrt3 = 0.57735026918962576;
    double offset = 0;
    if (t > kTanPiOver12) {
        t = (t - kInvSqrt3) / (1 + t * kInvSqrt3);
        offset = kPi / 6;
    }
    const double t2 = t * t;
    double sum = 0;
    double power = t;
    for (int n = 1; n <= 31; n += 2) {
        sum += power / n;
        power *= -t2;
    }
    return offset + sum;
}

double Atan(double v) {
    const bool negative = v < 0;
    double a = negative ? -v : v;
    double result = a > 1 ? kHalfPi - AtanUnit(1 / a) : AtanUnit(a);
    return negative ? -result : result;
}

} // namespace

float SinF(float x) {
    if (!std::isfinite(x)) {
        return x - x; // NaN, as the library gives
    }
    if (x == 0) {
        return x; // keeps the sign of zero
    }
    long long k;
    const double r = Reduce(x, k);
    return static_cast<float>(SinReduced(r, k));
}

float CosF(float x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    long long k;
    const double r = Reduce(x, k);
    return static_cast<float>(SinReduced(r, k + 1));
}

float Atan2F(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    const double yd = y, xd = x;
    if (xd == 0) {
        if (yd == 0) {
            return std::signbit(x)
                       ? (std::signbit(y) ? -static_cast<float>(kPi) : static_cast<float>(kPi))
                       : y; // +-0
        }
        return static_cast<float>(yd > 0 ? kHalfPi : -kHalfPi);
    }
    if (std::isinf(x) || std::isinf(y)) {
        // Only the directions matter; the library's answers for both infinite are multiples
        // of pi / 4.
        const double sy = std::isinf(y) ? (y > 0 ? 1 : -1) : 0;
        const double sx = std::isinf(x) ? (x > 0 ? 1 : -1) : 0;
        if (sy == 0) {
            return sx > 0 ? std::copysign(0.0f, y)
                          : static_cast<float>(std::signbit(y) ? -kPi : kPi);
        }
        if (sx == 0) {
            return static_cast<float>(sy * kHalfPi);
        }
        return static_cast<float>(sy * (sx > 0 ? kPi / 4 : 3 * kPi / 4));
    }
    const double angle = Atan(yd / xd);
    if (xd > 0) {
        return std::copysign(static_cast<float>(angle), y); // keeps the sign of a zero y
    }
    return static_cast<float>(angle + (std::signbit(y) ? -kPi : kPi));
}

float HypotF(float x, float y) {
    const double xd = x, yd = y;
    return static_cast<float>(std::sqrt(xd * xd + yd * yd));
}
