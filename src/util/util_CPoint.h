/*
 * Moves points by sizes: adding or subtracting a size shifts x by cx and y by cy and yields a new
 * point, leaving both operands as they were.
 */
#pragma once

#include "util/util_CSize.h"
#include "util/util_shape.h"

// An integer point moved by sizes.
class util_CPoint : public util_shape {
public:
    util_CPoint() = default;
    util_CPoint(int px, int py)
        : x(px)
        , y(py)
    {
    }

    util_CPoint operator+(const util_CSize& s) const { return util_CPoint(x + s.cx, y + s.cy); }
    util_CPoint operator-(const util_CSize& s) const { return util_CPoint(x - s.cx, y - s.cy); }
    bool operator==(const util_CPoint& o) const { return x == o.x && y == o.y; }

    int x = 0;
    int y = 0;
};
