#pragma once

#include "engine/actions/ActionInterval.h"

#include <cstddef>
#include <vector>

namespace engine {

// Runs its actions one after another. Time left over when one action ends goes to the
// next in the same frame, so zero-duration actions (instant ones included) run at
// once and the rest still follows. Retains its actions.
class Sequence : public ActionInterval {
public:
    ~Sequence() override;

    // Null entries are skipped; a trailing nullptr is accepted (and may end the list).
    template <class... Rest> static Sequence* create(FiniteTimeAction* first, Rest... rest)
    {
        std::vector<FiniteTimeAction*> actions;
        collect(actions, first);
        (collect(actions, rest), ...);
        return create(actions);
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    std::size_t getActionCount() const { return m_actions.size(); }

private:
    static void collect(std::vector<FiniteTimeAction*>& actions, FiniteTimeAction* action)
    {
        if (action)
            actions.push_back(action);
    }
    static void collect(std::vector<FiniteTimeAction*>&, std::nullptr_t) { }

    std::vector<FiniteTimeAction*> m_actions;
    std::vector<float> m_starts;
    std::size_t m_current = 0;
    bool m_currentStarted = false;
};

} // namespace engine
