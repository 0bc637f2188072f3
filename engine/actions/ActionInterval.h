#pragma once

#include "engine/actions/Action.h"

namespace engine {

// A finite action whose progress is elapsed / duration. Time counts from the first step
// (which already advances by its dt); a duration of 0 completes on its first step. The
// last step always calls update(1), so the action ends exactly on its target value.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);

    bool isDone() const override { return m_started && m_elapsed >= m_duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    float getElapsed() const { return m_elapsed; }

protected:
    float m_elapsed = 0.f;
    bool m_started = false;
};

// A finite action that happens at once: its first step (or update) runs it.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return m_done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Runs the action; called with t = 1.
    void update(float t) override;

protected:
    virtual void execute() { }
    bool m_done = false;
};

} // namespace engine
