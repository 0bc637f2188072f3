/*
 * Holds two integers, x and y, zero unless the constructor sets them.
 */
#pragma once

#include "util/util_shape.h"

// A plain integer point.
class util_point2 : public util_shape {
public:
    util_point2() = default;
    util_point2(int px, int py)
        : x(px)
        , y(py)
    {
    }

    int x = 0;
    int y = 0;
};
