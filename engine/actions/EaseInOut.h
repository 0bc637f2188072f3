#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Reshapes the inner action's progress with the rate curve: 0.5 (2t)^rate for the first
// half, 1 − 0.5 (2(1 − t))^rate for the second. Retains the inner action.
class EaseInOut : public ActionInterval {
public:
    ~EaseInOut() override;

    static EaseInOut* create(ActionInterval* action, float rate);
    bool initWithAction(ActionInterval* action, float rate);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    static float ease(float t, float rate);
    ActionInterval* getInnerAction() const { return m_inner; }

private:
    ActionInterval* m_inner = nullptr;
    float m_rate = 2.f;
};

} // namespace engine
