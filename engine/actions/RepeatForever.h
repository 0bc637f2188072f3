#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Restarts its action each time it completes; never done. Retains the action.
class RepeatForever : public Action {
public:
    ~RepeatForever() override;

    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);

    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

    ActionInterval* getInnerAction() const { return m_inner; }

private:
    ActionInterval* m_inner = nullptr;
};

} // namespace engine
