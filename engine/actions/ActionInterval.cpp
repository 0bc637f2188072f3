/*
 * Turns frame times into progress from 0 to 1, and lets instant actions run once per start.
 */
#include "engine/actions/ActionInterval.h"

namespace engine {

bool ActionInterval::initWithDuration(float duration)
{
    m_duration = duration > 0.f ? duration : 0.f;
    m_elapsed = 0.f;
    return true;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.f;
    m_started = false;
}

void ActionInterval::step(float dt)
{
    m_started = true;
    m_elapsed += dt;
    // With a duration of 2, 0.5 elapsed gives 0.25, and an overshoot to 2.1 is cut to 1.
    float t = m_duration > 0.f ? m_elapsed / m_duration : 1.f;
    update(t < 1.f ? (t > 0.f ? t : 0.f) : 1.f);
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float dt)
{
    (void)dt;
    update(1.f);
}

void ActionInstant::update(float t)
{
    (void)t;
    if (m_done)
        return;
    // Set before execute(), so an update() made from inside it does not run the action again.
    m_done = true;
    execute();
}

} // namespace engine
