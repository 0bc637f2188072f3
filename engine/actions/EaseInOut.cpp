/*
 * Reshapes the progress of an inner action. The outer action keeps the time and hands the eased
 * value to the inner update(), so the inner step() is not used.
 */
#include "engine/actions/EaseInOut.h"

#include <cmath>

namespace engine {

EaseInOut::~EaseInOut()
{
    if (m_inner)
        m_inner->release();
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate)
{
    auto* ease = new EaseInOut();
    if (!ease->initWithAction(action, rate)) {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

bool EaseInOut::initWithAction(ActionInterval* action, float rate)
{
    if (!action)
        return false;
    action->retain();
    m_inner = action;
    m_rate = rate;
    // The duration is copied here, so a later change to the inner one has no effect.
    return ActionInterval::initWithDuration(action->getDuration());
}

void EaseInOut::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void EaseInOut::stop()
{
    m_inner->stop();
    ActionInterval::stop();
}

float EaseInOut::ease(float t, float rate)
{
    if (t <= 0.f)
        return 0.f;
    if (t >= 1.f)
        return 1.f;
    // At rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875: the second half mirrors the first.
    t *= 2.f;
    if (t < 1.f)
        return 0.5f * std::pow(t, rate);
    return 1.f - 0.5f * std::pow(2.f - t, rate);
}

void EaseInOut::update(float t)
{
    m_inner->update(ease(t, m_rate));
}

} // namespace engine
