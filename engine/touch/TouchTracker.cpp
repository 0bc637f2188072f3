/*
 * Keeps the list of touches a widget follows, each retained from track() until it is untracked,
 * dropped or reset, together with the state of the drag or pinch. The drag state is cleared when
 * the last touch goes through finish() or dropEndedTouches(), and by reset(). The static helpers
 * turn travel in points into inches and test visibility up the node tree.
 */
#include "engine/touch/TouchTracker.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/Node.h"
#include "engine/touch/Touch.h"

#include <algorithm>
#include <cmath>

namespace engine {

float TouchTracker::pointsToInches(float points)
{
    const GLView* view = Director::getInstance()->getOpenGLView();
    if (!view)
        view = GLView::getInstance();
    float dpi = view->getDPI();
    // Written as a negated comparison so that NaN falls back as well as zero and negative values.
    if (!(dpi > 0.f))
        dpi = kFallbackDpi;
    // Seven points at scale 1 and 160 DPI give 7 × 2 / 2 / 160 = 0.04375 inch, exactly the drag
    // threshold; scale 2 at 320 DPI gives the same.
    return points * (view->getScaleX() + view->getScaleY()) / 2.f / dpi;
}

bool TouchTracker::reachesDragStart(float points)
{
    // The sign is dropped, so travel in either direction counts, and reaching the threshold
    // exactly is enough.
    return std::fabs(pointsToInches(points)) >= kDragStartInches;
}

// A null node has nothing hidden above it and yields true.
bool TouchTracker::isShownWithAncestors(const Node* node)
{
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

TouchTracker::TouchTracker()
{
    // Up to three fingers are followed; the common case never allocates again.
    m_touches.reserve(4);
}

TouchTracker::~TouchTracker()
{
    reset();
}

bool TouchTracker::track(Touch* touch)
{
    if (!touch || isTracked(touch))
        return false;
    touch->retain();
    m_touches.push_back(touch);
    return true;
}

bool TouchTracker::untrack(Touch* touch)
{
    auto it = std::find(m_touches.begin(), m_touches.end(), touch);
    if (it == m_touches.end())
        return false;
    // Erased before the release, which may destroy the touch, so the list does not hold a dead
    // pointer.
    m_touches.erase(it);
    touch->release();
    return true;
}

bool TouchTracker::isTracked(const Touch* touch) const
{
    return std::find(m_touches.begin(), m_touches.end(), touch) != m_touches.end();
}

Touch* TouchTracker::touchAt(unsigned index) const
{
    return index < m_touches.size() ? m_touches[index] : nullptr;
}

unsigned TouchTracker::dropEndedTouches()
{
    unsigned dropped = 0;
    // Walks backwards so that an erase shifts only touches already checked, and the rest keep
    // their arrival order.
    for (std::size_t i = m_touches.size(); i-- > 0;) {
        Touch* touch = m_touches[i];
        if (!touch->hasEnded())
            continue;
        m_touches.erase(m_touches.begin() + static_cast<std::ptrdiff_t>(i));
        touch->release();
        ++dropped;
    }
    // Without a drop the state is left alone, even when the list is empty.
    if (dropped && m_touches.empty()) {
        m_dragging = false;
        m_touchMoved = false;
        m_touchLength = 0.f;
    }
    return dropped;
}

bool TouchTracker::finish(Touch* touch)
{
    if (!untrack(touch))
        return false;
    if (m_touches.empty()) {
        m_dragging = false;
        m_touchMoved = false;
        m_touchLength = 0.f;
    }
    return true;
}

void TouchTracker::startDrag(const Point& point)
{
    m_touchPoint = point;
    m_touchMoved = false;
    m_dragging = true;
    m_touchLength = 0.f;
}

// Leaves the moved flag as it was, unlike startDrag().
void TouchTracker::startPinch(const Point& point, float length)
{
    m_touchPoint = point;
    m_touchLength = length;
    m_dragging = false;
}

void TouchTracker::reset()
{
    // A touch's destructor never reaches back into a tracker, so releasing in place is
    // safe; clear() keeps the capacity for the next drag.
    for (Touch* touch : m_touches)
        touch->release();
    m_touches.clear();
    m_dragging = false;
    m_touchMoved = false;
    m_touchLength = 0.f;
}

} // namespace engine
