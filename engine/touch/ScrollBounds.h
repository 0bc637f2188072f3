#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

// Offset limits shared by the scrolling widgets (ScrollView and the system's own views
// built beside it). A container is dragged between a lowest offset (its far edge at the
// view's far edge) and 0; content smaller than the view makes that range empty, and then
// one end has to win.

// lo wins when the range is empty (lo > hi): short content keeps its top at the top.
inline float clampLowWins(float value, float lo, float hi)
{
    return std::max(lo, std::min(value, hi));
}

// hi wins when the range is empty: narrow content keeps its left edge at the left.
inline float clampHighWins(float value, float lo, float hi)
{
    return std::min(hi, std::max(value, lo));
}

// The lowest offset of a container inside a view: the view size minus the scaled
// content; (0, 0) without a container.
inline Point lowestContainerOffset(const Size& viewSize, const Node* container)
{
    if (!container)
        return Point();
    const Size& content = container->getContentSize();
    return Point(viewSize.width - content.width * container->getScaleX(),
        viewSize.height - content.height * container->getScaleY());
}

// Whether a gliding container has reached or passed an edge of [lower, upper] on either
// axis: touching an edge ends the glide as passing it does.
inline bool reachesEdge(const Point& p, const Point& lower, const Point& upper)
{
    return p.y >= upper.y || p.y <= lower.y || p.x >= upper.x || p.x <= lower.x;
}

} // namespace engine
