#pragma once

#include "engine/scene/Node.h"
#include "engine/touch/StandardTouchDelegate.h"
#include "engine/touch/TargetedTouchDelegate.h"

namespace engine {

enum class TouchMode {
    AllAtOnce = 0, // a standard handler gets every touch of an event together
    OneByOne = 1, // a targeted handler claims touches one at a time
};

// A node that can receive touches. Ignores its anchor point for positioning (its
// origin is its lower-left corner) and starts with the window size as content size.
//
// While touch-enabled and running it is registered with the touch dispatcher through
// registerWithTouchDispatcher(); disabling touches or leaving the scene removes it.
class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate {
public:
    static constexpr int kDefaultTouchPriority = 0;

    static Layer* create();
    bool init() override;

    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() const { return m_touchEnabled; }
    // Takes effect at the next registration (re-registers when already registered).
    virtual void setTouchMode(TouchMode mode);
    TouchMode getTouchMode() const { return m_touchMode; }
    virtual void setTouchPriority(int priority);
    int getTouchPriority() const { return m_touchPriority; }
    // One-by-one mode only; true by default.
    void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return m_swallowsTouches; }

    // One-by-one: a targeted handler at the touch priority, swallowing as set.
    // All-at-once: a standard handler at the touch priority.
    virtual void registerWithTouchDispatcher();

    // Targeted protocol; the defaults claim nothing and do nothing.
    bool touchBegan(Touch* touch, Event* event) override;
    void touchMoved(Touch* touch, Event* event) override;
    void touchEnded(Touch* touch, Event* event) override;
    void touchCancelled(Touch* touch, Event* event) override;
    // Standard protocol.
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;

    void onEnter() override;
    void onExit() override;

private:
    void unregisterFromTouchDispatcher();
    void reregister();

    bool m_touchEnabled = false;
    TouchMode m_touchMode = TouchMode::AllAtOnce;
    int m_touchPriority = kDefaultTouchPriority;
    bool m_swallowsTouches = true;
};

} // namespace engine
