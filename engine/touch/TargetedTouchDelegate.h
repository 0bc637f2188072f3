#pragma once

namespace engine {

class Event;
class Touch;

// Receives touches one at a time. touchBegan returns true to claim the touch; only
// claimants see its moves, end and cancellation. Any class (plain nodes included) may
// implement it and register with TouchDispatcher::addTargetedDelegate.
class TargetedTouchDelegate {
public:
    virtual ~TargetedTouchDelegate() = default;
    virtual bool touchBegan(Touch* touch, Event* event)
    {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void touchMoved(Touch* touch, Event* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void touchEnded(Touch* touch, Event* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void touchCancelled(Touch* touch, Event* event)
    {
        (void)touch;
        (void)event;
    }
};

} // namespace engine
