#pragma once

#include "util/util_shape.h"

// An integer size, the offset of point arithmetic.
class util_CSize : public util_shape {
public:
    util_CSize() = default;
    util_CSize(int w, int h)
        : cx(w)
        , cy(h)
    {
    }

    bool operator==(const util_CSize& o) const { return cx == o.cx && cy == o.cy; }

    int cx = 0;
    int cy = 0;
};
