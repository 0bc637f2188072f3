#include "engine/actions/MoveTo.h"

#include "engine/scene/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Point& position)
{
    auto* action = new MoveTo();
    action->initWithDuration(duration, position);
    action->autorelease();
    return action;
}

bool MoveTo::initWithDuration(float duration, const Point& position)
{
    ActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

void MoveTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
}

void MoveTo::update(float t)
{
    if (!m_target)
        return;
    // The end is set as given, not as start + delta, so rounding cannot miss it.
    if (t >= 1.f)
        m_target->setPosition(m_endPosition);
    else
        m_target->setPosition(m_startPosition + (m_endPosition - m_startPosition) * t);
}

} // namespace engine
