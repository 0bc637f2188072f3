#pragma once

#include "engine/actions/ActionInterval.h"

#include <string>

namespace engine {

// Implemented by targets of ActionTween: receives the tweened value with its key.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Tweens a value from `from` to `to` and hands every step to the target's
// updateTweenAction; a target that is not a delegate is left alone. The last step hands
// over exactly `to`.
class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    std::string m_key;
    float m_from = 0.f;
    float m_to = 0.f;
    ActionTweenDelegate* m_delegate = nullptr;
};

} // namespace engine
