#pragma once

#include "util/util_CPoint.h"
#include "util/util_CSize.h"
#include "util/util_shape.h"

// An integer rectangle covering x .. x + width and y .. y + height.
class util_CRect : public util_shape {
public:
    util_CRect() = default;
    util_CRect(const util_CPoint& p, const util_CSize& s)
        : x(p.x)
        , y(p.y)
        , width(s.cx)
        , height(s.cy)
    {
    }
    util_CRect(const util_CPoint& p1, const util_CPoint& p2)
        : x(p1.x)
        , y(p1.y)
        , width(p2.x - p1.x)
        , height(p2.y - p1.y)
    {
    }
    // Note the order: top, left, bottom, right.
    util_CRect(int top, int left, int bottom, int right)
        : x(left)
        , y(top)
        , width(right - left)
        , height(bottom - top)
    {
    }
    explicit util_CRect(const util_CSize& s)
        : width(s.cx)
        , height(s.cy)
    {
    }

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    util_CPoint TopLeft() const { return util_CPoint(x, y); }
    util_CPoint BottomRight() const { return util_CPoint(x + width, y + height); }

    // Strictly inside: points on an edge are not contained.
    bool Contain(const util_CPoint& p) const
    {
        return x < p.x && p.x < x + width && y < p.y && p.y < y + height;
    }
    // Rectangles that only touch cross.
    bool Cross(const util_CRect& o) const
    {
        return o.y + o.height >= y && o.x + o.width >= x && y + height >= o.y && x + width >= o.x;
    }

    // The bounding rectangle of both.
    util_CRect operator+(const util_CRect& o) const
    {
        return util_CRect(util_CPoint(min(x, o.x), min(y, o.y)),
            util_CPoint(max(Right(), o.Right()), max(Bottom(), o.Bottom())));
    }
    util_CRect operator||(const util_CRect& o) const { return *this + o; }
    // The intersection when the two cross, else (0, 0, 0, 0).
    util_CRect operator&&(const util_CRect& o) const
    {
        if (!Cross(o))
            return util_CRect();
        return util_CRect(util_CPoint(max(x, o.x), max(y, o.y)),
            util_CPoint(min(Right(), o.Right()), min(Bottom(), o.Bottom())));
    }

    bool operator==(const util_CRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

private:
    static int min(int a, int b) { return a < b ? a : b; }
    static int max(int a, int b) { return a > b ? a : b; }
};
