/*
 * Declares a parallel group of actions that can be built from a vector or an argument list, the
 * second form reducing to the first.
 */
#pragma once

#include "engine/actions/ActionInterval.h"

#include <cstddef>
#include <vector>

namespace engine {

// Runs its actions together; lasts as long as the longest. Retains its actions.
class Spawn : public ActionInterval {
public:
    ~Spawn() override;

    template <class... Rest> static Spawn* create(FiniteTimeAction* first, Rest... rest)
    {
        std::vector<FiniteTimeAction*> actions;
        // Null arguments are dropped here; a literal nullptr deduces as std::nullptr_t and picks
        // the empty collect overload.
        collect(actions, first);
        (collect(actions, rest), ...);
        return create(actions);
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    static void collect(std::vector<FiniteTimeAction*>& actions, FiniteTimeAction* action)
    {
        if (action)
            actions.push_back(action);
    }
    static void collect(std::vector<FiniteTimeAction*>&, std::nullptr_t) { }

    std::vector<FiniteTimeAction*> m_actions;
    // Runs parallel to m_actions by index: true from when update() ends a member until the next
    // start.
    std::vector<bool> m_finished;
};

} // namespace engine
