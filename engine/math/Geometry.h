/*
 * Supplies the small copyable values that layout, drawing and transforms pass around: points,
 * sizes, rectangles, colours, text alignments, blend factors and a 2D affine transform. The
 * operators and queries are const and return new values, so nothing here holds shared state. Rect
 * derives its edges from an origin and a size, and AffineTransform maps points one at a time or a
 * whole Rect through its corners. Equality on the float types is exact, with no tolerance for
 * rounding.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

// Value types in points (origin bottom left, y up) unless a name says pixels.
struct Point {
    float x = 0.f;
    float y = 0.f;
    constexpr Point() = default;
    constexpr Point(float px, float py)
        : x(px)
        , y(py)
    {
    }
    constexpr Point operator+(const Point& o) const { return { x + o.x, y + o.y }; }
    constexpr Point operator-(const Point& o) const { return { x - o.x, y - o.y }; }
    constexpr Point operator-() const { return { -x, -y }; }
    constexpr Point operator*(float s) const { return { x * s, y * s }; }
    constexpr Point operator/(float s) const { return { x / s, y / s }; }
    constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Point& o) const { return !(*this == o); }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Point& o) const { return (*this - o).length(); }
    constexpr Point midpoint(const Point& o) const { return { (x + o.x) / 2.f, (y + o.y) / 2.f }; }
};

struct Size {
    float width = 0.f;
    float height = 0.f;
    constexpr Size() = default;
    constexpr Size(float w, float h)
        : width(w)
        , height(h)
    {
    }
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
    constexpr Size operator*(float s) const { return { width * s, height * s }; }
};

// The size is not normalised: with a negative width getMaxX falls below getMinX, and containsPoint
// is then false for every point.
struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h)
        : origin(x, y)
        , size(w, h)
    {
    }
    constexpr Rect(const Point& o, const Size& s)
        : origin(o)
        , size(s)
    {
    }
    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMidX() const { return origin.x + size.width / 2.f; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidY() const { return origin.y + size.height / 2.f; }
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    // Edges count as inside.
    constexpr bool containsPoint(const Point& p) const
    {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Touching edges count as overlap: {0, 0, 10, 10} and {10, 0, 5, 5} intersect, since 10 < 10
    // is false.
    constexpr bool intersectsRect(const Rect& r) const
    {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY()
            || r.getMaxY() < getMinY());
    }
};

struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Color4F {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
};

// Text layout tests for the centre and the far side and treats the rest as Left or Top.
enum class TextHAlignment { Left = 0, Center = 1, Right = 2 };
enum class TextVAlignment { Top = 0, Center = 1, Bottom = 2 };

// GL blend factors as plain numbers so this header needs no GL headers.
struct BlendFunc {
    // This default pair expects premultiplied colour: the source is added unscaled, so
    // straight-alpha texels would come out too bright where they are translucent.
    unsigned src = 1; // GL_ONE
    unsigned dst = 0x0303; // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;

    static constexpr AffineTransform identity() { return {}; }
    constexpr Point apply(const Point& p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // this after other: (this ∘ other)(p) = this(other(p)).
    constexpr AffineTransform concat(const AffineTransform& o) const
    {
        // Order matters: scaling by 2 after moving by (3, 0) gives tx = 6, while moving after
        // scaling leaves tx = 3.
        return { a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty };
    }
    AffineTransform inverse() const
    {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as a zero scale, has no inverse and yields the
        // identity, which callers cannot tell from a real result. Only an exact zero is caught.
        if (det == 0.f)
            return {};
        float inv = 1.f / det;
        // The translation is undone through the inverted matrix: a = d = 2 with tx = 6 gives a =
        // 0.5 and tx = -3, taking x = 6 back to 0.
        return { d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv };
    }
    Rect applyToRect(const Rect& r) const;
};

// Gives the axis-aligned box around the transformed corners, so a rotated rectangle can grow. A
// quarter turn (x' = -y, y' = x) takes {0, 0, 2, 1} to {-1, 0, 1, 2}.
inline Rect AffineTransform::applyToRect(const Rect& r) const
{
    Point p[4] = { apply({ r.getMinX(), r.getMinY() }), apply({ r.getMaxX(), r.getMinY() }),
        apply({ r.getMinX(), r.getMaxY() }), apply({ r.getMaxX(), r.getMaxY() }) };
    // Seeded from a real corner, because starting at zero would stretch the box to the origin.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Point& q : p) {
        minX = std::fmin(minX, q.x);
        maxX = std::fmax(maxX, q.x);
        minY = std::fmin(minY, q.y);
        maxY = std::fmax(maxY, q.y);
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

} // namespace engine
