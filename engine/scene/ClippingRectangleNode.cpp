#include "engine/scene/ClippingRectangleNode.h"

#include "engine/renderer/ClippedVisit.h"

#include <algorithm>
#include <cmath>

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create()
{
    return create(Rect());
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion)
{
    auto* node = new ClippingRectangleNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->setClippingRegion(clippingRegion);
    node->autorelease();
    return node;
}

void ClippingRectangleNode::setClippingRegion(const Rect& clippingRegion)
{
    m_region = clippingRegion;
    m_region.size.width = std::max(0.f, m_region.size.width);
    m_region.size.height = std::max(0.f, m_region.size.height);
}

void ClippingRectangleNode::visit()
{
    if (!m_enabled) {
        Node::visit();
        return;
    }
    // Both corners through the node's transform, so that scale (mirrored too) moves them;
    // the world rectangle spans them whichever way round they land.
    const Point a = convertToWorldSpace(m_region.origin);
    const Point b = convertToWorldSpace(
        Point(m_region.origin.x + m_region.size.width, m_region.origin.y + m_region.size.height));
    const Rect world(
        Point(std::min(a.x, b.x), std::min(a.y, b.y)), Size(std::abs(b.x - a.x), std::abs(b.y - a.y)));
    visitClipped(this, world);
}

} // namespace engine
