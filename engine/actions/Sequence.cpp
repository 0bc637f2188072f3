/*
 * Plays a list of actions back to back on one timeline whose length is the sum of their durations.
 * Init records where each member begins, and update() turns overall progress into seconds and
 * walks forward from the current member. A member is started only when the walk reaches it, so it
 * sees the state its predecessors left.
 */
#include "engine/actions/Sequence.h"

namespace engine {

Sequence::~Sequence()
{
    for (FiniteTimeAction* action : m_actions)
        action->release();
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions)
{
    auto* sequence = new Sequence();
    sequence->initWithActions(actions);
    sequence->autorelease();
    return sequence;
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    return create(first, second);
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions)
{
    float total = 0.f;
    for (FiniteTimeAction* action : actions) {
        if (!action)
            continue;
        action->retain();
        m_actions.push_back(action);
        // Durations 1, 0 and 2 give starts 0, 1 and 1, and a total of 3.
        m_starts.push_back(total);
        total += action->getDuration();
    }
    return ActionInterval::initWithDuration(total);
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
}

void Sequence::stop()
{
    // Members that ran to their end were already stopped by update(), so only one still in
    // progress needs it.
    if (m_currentStarted && m_current < m_actions.size())
        m_actions[m_current]->stop();
    m_currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    // Each member sees start, its updates and a final update(1), in order, even when a
    // frame's time spans several members.
    float now = t >= 1.f ? m_duration : t * m_duration;
    while (m_current < m_actions.size() && m_target) {
        FiniteTimeAction* action = m_actions[m_current];
        Node* target = m_target;
        if (!m_currentStarted) {
            action->startWithTarget(target);
            m_currentStarted = true;
        }
        float start = m_starts[m_current];
        float duration = action->getDuration();
        // With durations 1, 0 and 2, t = 0.5 gives now = 1.5: the first two finish and the third
        // gets 0.25. At t = 1 every remaining member finishes, whatever the rounding in the summed
        // starts.
        if (t >= 1.f || now >= start + duration) {
            action->update(1.f);
            action->stop();
            m_currentStarted = false;
            ++m_current;
            continue;
        }
        action->update(duration > 0.f ? (now - start) / duration : 1.f);
        break;
    }
}

} // namespace engine
