/*
 * Slides a node along a straight offset, writing an absolute position worked out from the one
 * recorded at start.
 */
#include "engine/actions/MoveBy.h"

#include "engine/scene/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Point& delta)
{
    auto* action = new MoveBy();
    action->initWithDuration(duration, delta);
    action->autorelease();
    return action;
}

bool MoveBy::initWithDuration(float duration, const Point& delta)
{
    ActionInterval::initWithDuration(duration);
    m_delta = delta;
    return true;
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_startPosition = target->getPosition();
}

void MoveBy::update(float t)
{
    if (!m_target)
        return;
    // Start (10, 0) and delta (100, 0) give (35, 0) at t = 0.25.
    m_target->setPosition(t >= 1.f ? m_startPosition + m_delta : m_startPosition + m_delta * t);
}

} // namespace engine
