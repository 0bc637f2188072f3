#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Something a node does over time, run by the action manager. An action runs on one
// target at a time and is not reusable while running.
//
// Life: startWithTarget(node), then step(dt) once per frame until isDone(), then stop().
// update(t) takes the progress 0..1 (it overrides Ref::update, whose per-frame meaning
// does not apply to actions: the action manager, not the scheduler, drives them).
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    // Detaches from the target.
    virtual void stop();
    virtual void step(float dt) { (void)dt; }
    void update(float t) override { (void)t; }

    Node* getTarget() const { return m_target; }
    Node* getOriginalTarget() const { return m_originalTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;
    int m_tag = kInvalidTag;
};

// An action with a known duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }

protected:
    float m_duration = 0.f;
};

} // namespace engine
