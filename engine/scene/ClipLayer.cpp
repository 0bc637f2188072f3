/*
 * Confines the drawing of the layer and its children to the layer's own rectangle. Each visit
 * works that rectangle out afresh from the content size and current transform and passes it to
 * visitClipped(); with clipping off it is an ordinary layer visit.
 */
#include "engine/scene/ClipLayer.h"

#include "engine/renderer/ClippedVisit.h"

#include <algorithm>

namespace engine {

ClipLayer* ClipLayer::create(const Size& size)
{
    auto* layer = new ClipLayer();
    if (!layer->initWithSize(size)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool ClipLayer::initWithSize(const Size& size)
{
    if (!Layer::init())
        return false;
    // Must follow Layer::init(), which sets the window size.
    setContentSize(size);
    return true;
}

Rect ClipLayer::getClipRect() const
{
    // Under rotation any corner can be the extreme: a 100 x 100 layer turned 45 degrees gives a
    // clip about 141 x 141.
    const Point corners[]
        = { convertToWorldSpace(Point(0, 0)), convertToWorldSpace(Point(m_contentSize.width, 0)),
              convertToWorldSpace(Point(0, m_contentSize.height)),
              convertToWorldSpace(Point(m_contentSize.width, m_contentSize.height)) };
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void ClipLayer::visit()
{
    if (!m_clipping) {
        Layer::visit();
        return;
    }
    visitClipped(this, getClipRect());
}

} // namespace engine
