/*
 * Maps a timed action's progress onto a value between two ends and passes it to the target, which
 * is looked up as a delegate at each start.
 */
#include "engine/actions/ActionTween.h"

#include "engine/scene/Node.h"

namespace engine {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    auto* action = new ActionTween();
    action->initWithDuration(duration, key, from, to);
    action->autorelease();
    return action;
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    ActionInterval::initWithDuration(duration);
    m_key = key;
    m_from = from;
    m_to = to;
    return true;
}

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_delegate = dynamic_cast<ActionTweenDelegate*>(target);
}

void ActionTween::update(float t)
{
    if (!m_delegate || !m_target)
        return;
    // From 10 to 20, t = 0.25 gives 12.5; at the end m_to is passed as it is, without rounding
    // error.
    m_delegate->updateTweenAction(t >= 1.f ? m_to : m_from + (m_to - m_from) * t, m_key);
}

} // namespace engine
