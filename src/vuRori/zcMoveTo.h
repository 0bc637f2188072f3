#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/script/ScriptHandler.h"

namespace engine {
class Node;
}

class SortNode;

// One queued move of a SortNode: a duration, a destination (a fixed point, or a node whose
// position is read again on every tick) and the height of the arch over the straight path.
// Reference counted: the actor's queue retains the move while it is queued, so a script
// that still holds one after it finished gets an invalid-object error instead of freed
// memory. A move sits in at most one queue at a time. Main thread only.
class zcMoveTo : public engine::Ref {
public:
    static zcMoveTo* create(float duration, const engine::Point& target, float arcHeight);
    // Retains target until the move is destroyed; a null target moves to (0, 0).
    static zcMoveTo* create(float duration, engine::Node* target, float arcHeight);
    ~zcMoveTo() override;

    // Replaces (and releases) the finished handler.
    void registerCallBack(int handler) { m_finished.set(handler); }
    void unregisterCallBack() { m_finished.reset(); }

    float getDuration() const { return m_duration; }
    float getArcHeight() const { return m_arcHeight; }
    engine::Node* getTargetNode() const { return m_targetNode; }
    // The target node's current position, else the target point.
    engine::Point getDestination() const;
    // Whether an actor's queue holds this move now.
    bool isQueued() const { return m_queued; }

private:
    friend class SortNode;
    zcMoveTo(float duration, float arcHeight);
    // Sends the finished event: the actor, then the target node when there is one.
    void sendFinished(SortNode* actor) const;

    engine::Node* m_targetNode = nullptr;
    engine::Point m_targetPoint;
    float m_duration;
    float m_arcHeight;
    // Queue link, owned by the actor whose queue holds the move.
    zcMoveTo* m_next = nullptr;
    bool m_queued = false;
    engine::ScriptHandler m_finished;
};
