#pragma once

#include "engine/base/Ref.h"

#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Steps every running action once per frame (the scheduler calls update first in each
// frame). Targets are stepped in the order they got their first action, each target's
// actions in the order they were run. A target is retained while it has actions, each
// action while it runs. Actions started during a frame take their first step on the
// next frame. Actions may stop any action (their own included) or remove nodes.
class ActionManager : public Ref, public RefWatcher {
public:
    ActionManager() = default;
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    // Every action of every target.
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    unsigned numberOfRunningActionsInTarget(const Node* target) const;
    // All targets with actions, in stepping order.
    unsigned getTargetCount() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt) override;

    void refDestroyed(Ref* object) override;

private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions; // null once removed
        bool paused = false;
        bool dead = false;
        bool targetAlive = true;
    };

    Entry* findEntry(const Node* target) const;
    void removeAt(Entry& entry, std::size_t index, bool stop);
    void killEntry(Entry& entry, bool stop);
    void compact();
    void releaseDeferred();

    std::vector<Entry*> m_entries;
    std::unordered_map<const Ref*, Entry*> m_index; // keyed by the Ref base
    bool m_updating = false;
    bool m_dirty = false;
    std::size_t m_deadEntries = 0;
    // Objects whose release waits until the frame's stepping is over.
    std::vector<Ref*> m_deferredReleases;
};

} // namespace engine
