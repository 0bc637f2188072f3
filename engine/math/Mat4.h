#pragma once

#include "engine/math/Geometry.h"

namespace engine {

// Column-major 4x4 float matrix, laid out as OpenGL expects: m[column * 4 + row].
// Points are column vectors, so (a * b) applies b first.
struct Mat4 {
    float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    static Mat4 identity() { return {}; }
    static Mat4 translation(float x, float y, float z = 0.f);
    static Mat4 scale(float x, float y, float z = 1.f);
    // About the z axis, counter-clockwise for positive radians.
    static Mat4 rotationZ(float radians);
    static Mat4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // The 2D affine transform embedded in the xy plane (z passes through).
    static Mat4 fromAffine(const AffineTransform& t);

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    // *this * fromAffine(t) without the products with fromAffine's zeros and ones: the
    // same sums in the same order, so the same floats (signed zeros and infinities
    // aside), for a quarter of the work. A 2D node's step in every visit.
    Mat4 timesAffine(const AffineTransform& t) const;
    Mat4& operator*=(const Mat4& o) { return *this = *this * o; }
    bool operator==(const Mat4& o) const;

    // (x, y, 0, 1) through the matrix, then divided by w.
    Point transformPoint(const Point& p) const;
    bool isIdentity() const { return *this == Mat4 {}; }
};

} // namespace engine
