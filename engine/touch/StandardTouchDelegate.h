/*
 * The four callbacks have empty bodies, so a delegate overrides just the phases it needs. The
 * vector is one list shared by the standard handlers called for an event, so retain a touch to
 * keep it beyond the call.
 */
#pragma once

#include <vector>

namespace engine {

class Event;
class Touch;

// Receives all the unswallowed touches of an event together.
class StandardTouchDelegate {
public:
    virtual ~StandardTouchDelegate() = default;
    virtual void touchesBegan(const std::vector<Touch*>& touches, Event* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void touchesMoved(const std::vector<Touch*>& touches, Event* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void touchesEnded(const std::vector<Touch*>& touches, Event* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void touchesCancelled(const std::vector<Touch*>& touches, Event* event)
    {
        (void)touches;
        (void)event;
    }
};

} // namespace engine
