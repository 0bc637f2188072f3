#pragma once

#include "engine/math/Geometry.h"

#include <vector>

namespace engine {

class Node;
class Touch;

// The touches a widget has claimed and follows, and the drag state every dragging widget
// keeps beside them: whether one finger is dragging, whether the drag has passed its
// start threshold, the last touch point and the finger distance of a pinch.
//
// Touches are retained while tracked, in arrival order. The owner resets the tracker on
// touch cancelled (when no touch remains), on leaving the scene (onExit) and when its
// touches are disabled: the dispatcher lets a node that leaves the scene keep its claim
// without hearing the end, and a disabled delegate hears nothing more, so without the
// reset the widget would refuse every later touch. dropEndedTouches() at every touch
// began covers the remaining ways of missing an end (hidden mid-drag, re-registration).
//
// Distances the widgets compare with thresholds are in inches of the screen, so that a
// drag starts after the same finger travel on every device:
//     inches = points × (GL view scale x + scale y) / 2 / device DPI.
// Main thread only.
class TouchTracker {
public:
    // Finger travel before a drag starts (7/160 inch).
    static constexpr float kDragStartInches = 0.04375f;
    // Finger travel below which a touch still counts as a tap.
    static constexpr float kTapInches = 0.75f;
    // The DPI taken when the device reports none (the GL view's default).
    static constexpr float kFallbackDpi = 160.f;

    // Points (world/design) to inches with the director's GL view, or the GL view
    // singleton when the director has none.
    static float pointsToInches(float points);
    // Whether |points| reaches the drag threshold.
    static bool reachesDragStart(float points);
    // Whether the node and every ancestor are visible: a widget under a hidden parent is
    // off screen and must not take touches meant for what is shown.
    static bool isShownWithAncestors(const Node* node);

    TouchTracker();
    ~TouchTracker();
    TouchTracker(const TouchTracker&) = delete;
    TouchTracker& operator=(const TouchTracker&) = delete;

    // Retains and appends the touch; false (and nothing changes) when already tracked.
    bool track(Touch* touch);
    // Releases the touch; false when it was not tracked.
    bool untrack(Touch* touch);
    bool isTracked(const Touch* touch) const;
    unsigned count() const { return static_cast<unsigned>(m_touches.size()); }
    bool empty() const { return m_touches.empty(); }
    // In arrival order; null past the end.
    Touch* touchAt(unsigned index) const;
    const std::vector<Touch*>& touches() const { return m_touches; }

    // Untracks touches whose finger is already up (Touch::hasEnded) and, when none is
    // left, clears the drag state. Returns how many were dropped.
    unsigned dropEndedTouches();

    // Drops every touch and clears dragging, touch moved and the pinch length (the
    // touch point is kept: it only matters while a touch is down).
    void reset();

    // A finger lifted or cancelled: untracks the touch and, when it was the last one,
    // clears the drag state as reset() does. False (nothing changes) when the touch was
    // not tracked.
    bool finish(Touch* touch);
    // The drag state of a first finger down at point: not yet moved, dragging, no pinch.
    void startDrag(const Point& point);
    // The state of a pinch whose fingers' midpoint is at point, length apart.
    void startPinch(const Point& point, float length);

    bool isDragging() const { return m_dragging; }
    void setDragging(bool dragging) { m_dragging = dragging; }
    // The drag passed its start threshold.
    bool isTouchMoved() const { return m_touchMoved; }
    void setTouchMoved(bool moved) { m_touchMoved = moved; }
    // Where the owner last took the touch, in the space it chooses (its own space for
    // the scroll views; the midpoint of two fingers during a pinch).
    const Point& getTouchPoint() const { return m_touchPoint; }
    void setTouchPoint(const Point& point) { m_touchPoint = point; }
    // Finger distance when a pinch began; 0 when no pinch is on.
    float getTouchLength() const { return m_touchLength; }
    void setTouchLength(float length) { m_touchLength = length; }

private:
    std::vector<Touch*> m_touches;
    bool m_dragging = false;
    bool m_touchMoved = false;
    Point m_touchPoint;
    float m_touchLength = 0.f;
};

} // namespace engine
