#pragma once

#include "engine/scene/Node.h"

#include <cmath>
#include <limits>

// The depth rule shared by SortNode and SortLayer: a node standing lower on screen is drawn
// in front, z = -(int)y truncated toward zero. Heights beyond the int range clamp to it and
// NaN counts as 0, so a wild position from a script cannot make the conversion undefined.
inline int sortDepthForY(float y)
{
    if (!(std::fabs(y) < 2147483520.f)) // the largest float below 2^31
        return std::isnan(y) ? 0
                             : (y > 0.f ? -std::numeric_limits<int>::max() : std::numeric_limits<int>::max());
    return -static_cast<int>(y);
}

// Sets node's z-order for height y; with a parent this moves it within the parent's
// children.
inline void applySortDepth(engine::Node* node, float y)
{
    node->setZOrder(sortDepthForY(y));
}
