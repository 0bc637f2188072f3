#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

namespace engine {

// One finger, the same object from began to ended, so handlers may keep (retain) it and
// compare pointers. Locations are world points (origin bottom left); the "InView"
// forms are frame pixels as the platform reported them (origin top left).
class Touch : public Ref {
public:
    explicit Touch(int id = 0)
        : m_id(id)
    {
    }

    int getID() const { return m_id; }
    Point getLocation() const { return m_location; }
    // The location at the previous event of this touch (the start for the first move).
    Point getPreviousLocation() const { return m_previousLocation; }
    Point getStartLocation() const { return m_startLocation; }
    Point getDelta() const { return m_location - m_previousLocation; }
    Point getLocationInView() const { return m_locationInView; }
    Point getPreviousLocationInView() const { return m_previousLocationInView; }
    Point getStartLocationInView() const { return m_startLocationInView; }

    // True once the finger has lifted or the touch was cancelled: set by the dispatcher
    // before the end reaches any handler, so a widget that kept the touch without hearing
    // its end (it left the scene, was hidden or had touches disabled) can tell it is stale.
    bool hasEnded() const { return m_ended; }

    // Dispatcher side: the first call also sets the start and previous locations.
    void setTouchInfo(const Point& location, const Point& locationInView);
    void markEnded() { m_ended = true; }

private:
    int m_id;
    bool m_started = false;
    bool m_ended = false;
    Point m_location, m_previousLocation, m_startLocation;
    Point m_locationInView, m_previousLocationInView, m_startLocationInView;
};

inline void Touch::setTouchInfo(const Point& location, const Point& locationInView)
{
    if (!m_started) {
        m_started = true;
        m_startLocation = m_previousLocation = location;
        m_startLocationInView = m_previousLocationInView = locationInView;
    } else {
        m_previousLocation = m_location;
        m_previousLocationInView = m_locationInView;
    }
    m_location = location;
    m_locationInView = locationInView;
}

} // namespace engine
