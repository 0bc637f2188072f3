/*
 * Drives several actions side by side from one clock. Init takes the longest duration as its own,
 * and update() converts progress to seconds so that each member runs at its own pace. A flag per
 * member records which have ended, so update() and stop() leave those alone.
 */
#include "engine/actions/Spawn.h"

namespace engine {

Spawn::~Spawn()
{
    for (FiniteTimeAction* action : m_actions)
        action->release();
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions)
{
    auto* spawn = new Spawn();
    spawn->initWithActions(actions);
    spawn->autorelease();
    return spawn;
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions)
{
    float longest = 0.f;
    for (FiniteTimeAction* action : actions) {
        if (!action)
            continue;
        action->retain();
        m_actions.push_back(action);
        if (action->getDuration() > longest)
            longest = action->getDuration();
    }
    // Sized here too, so stop() has a flag for each member even before a start.
    m_finished.assign(m_actions.size(), false);
    return ActionInterval::initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    for (FiniteTimeAction* action : m_actions)
        action->startWithTarget(target);
    m_finished.assign(m_actions.size(), false);
}

void Spawn::stop()
{
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        if (!m_finished[i])
            m_actions[i]->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    float now = t >= 1.f ? m_duration : t * m_duration;
    for (std::size_t i = 0; i < m_actions.size() && m_target; ++i) {
        if (m_finished[i])
            continue;
        FiniteTimeAction* action = m_actions[i];
        float duration = action->getDuration();
        // Durations 1 and 4 at t = 0.5 give now = 2: the first finishes, the second gets 0.5.
        if (t >= 1.f || now >= duration) {
            // Set before the calls below, so a stop() of the spawn made from inside them does not
            // stop this member as well.
            m_finished[i] = true;
            action->update(1.f);
            action->stop();
        } else {
            action->update(now / duration);
        }
    }
}

} // namespace engine
