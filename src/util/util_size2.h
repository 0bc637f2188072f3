/*
 * Holds two integers, cx and cy, zero unless the constructor sets them.
 */
#pragma once

#include "util/util_shape.h"

// A plain integer size.
class util_size2 : public util_shape {
public:
    util_size2() = default;
    util_size2(int w, int h)
        : cx(w)
        , cy(h)
    {
    }

    int cx = 0;
    int cy = 0;
};
