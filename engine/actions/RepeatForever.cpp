/*
 * Loops one retained interval action by forwarding start, step and stop to it, and starts it again
 * whenever it reports done.
 */
#include "engine/actions/RepeatForever.h"

namespace engine {

RepeatForever::~RepeatForever()
{
    if (m_inner)
        m_inner->release();
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    auto* repeat = new RepeatForever();
    if (!repeat->initWithAction(action)) {
        // A failed init was never autoreleased, so it is deleted directly; the destructor copes
        // with the null m_inner.
        delete repeat;
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    action->retain();
    m_inner = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop()
{
    m_inner->stop();
    Action::stop();
}

void RepeatForever::step(float dt)
{
    m_inner->step(dt);
    // A zero-duration inner action would restart forever within one frame; one round
    // per frame is enough.
    if (m_inner->isDone() && m_target) {
        // Time past the end goes to the new round: duration 1 with 1.05 elapsed hands on 0.05, so
        // loops do not drift.
        float overshoot = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        if (m_inner->getDuration() > 0.f && overshoot > 0.f)
            m_inner->step(overshoot);
    }
}

} // namespace engine
