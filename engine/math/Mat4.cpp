/*
 * Builds and combines 4x4 matrices for 2D drawing. The factories start from the identity that a
 * default Mat4 holds and overwrite just the entries that differ, so translations land in m[12] to
 * m[14]. Products fill a separate result, which lets an operand be read in full while the answer
 * is built.
 */
#include "engine/math/Mat4.h"

#include <cmath>

namespace engine {

Mat4 Mat4::translation(float x, float y, float z)
{
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::scale(float x, float y, float z)
{
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Mat4 Mat4::rotationZ(float radians)
{
    Mat4 r;
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

Mat4 Mat4::ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Mat4 r;
    // Maps each range onto -1 to 1, so the two ends of a pair must differ or the division breaks
    // down. With left 0 and right 480, m[0] is 2/480 and m[12] is -1: x = 0 gives -1 and x = 480
    // gives 1.
    r.m[0] = 2.f / (right - left);
    r.m[5] = 2.f / (top - bottom);
    r.m[10] = -2.f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Mat4 Mat4::fromAffine(const AffineTransform& t)
{
    Mat4 r;
    r.m[0] = t.a;
    r.m[1] = t.b;
    r.m[4] = t.c;
    r.m[5] = t.d;
    r.m[12] = t.tx;
    r.m[13] = t.ty;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const
{
    Mat4 r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.f;
            for (int k = 0; k < 4; ++k)
                sum += m[k * 4 + row] * o.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    return r;
}

Mat4 Mat4::timesAffine(const AffineTransform& t) const
{
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        float x = m[row], y = m[4 + row];
        r.m[row] = x * t.a + y * t.b;
        r.m[4 + row] = x * t.c + y * t.d;
        // The affine transform leaves z alone, so this column is copied unchanged.
        r.m[8 + row] = m[8 + row];
        r.m[12 + row] = x * t.tx + y * t.ty + m[12 + row];
    }
    return r;
}

bool Mat4::operator==(const Mat4& o) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

Point Mat4::transformPoint(const Point& p) const
{
    float x = m[0] * p.x + m[4] * p.y + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[13];
    float w = m[3] * p.x + m[7] * p.y + m[15];
    // A w of 0 cannot be divided by, so such a point comes back undivided.
    if (w != 0.f && w != 1.f)
        return { x / w, y / w };
    return { x, y };
}

} // namespace engine
