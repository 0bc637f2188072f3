/*
 * Wraps a member selector or a std::function as an instant action.
 */
#include "engine/actions/CallFunc.h"

namespace engine {

CallFunc::~CallFunc()
{
    // Balances the retain in create(); the std::function form leaves this null.
    if (m_selectorTarget)
        m_selectorTarget->release();
}

CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector)
{
    auto* action = new CallFunc();
    if (target)
        target->retain();
    action->m_selectorTarget = target;
    action->m_selector = selector;
    action->autorelease();
    return action;
}

CallFunc* CallFunc::create(std::function<void()> function)
{
    auto* action = new CallFunc();
    action->m_function = std::move(function);
    action->autorelease();
    return action;
}

void CallFunc::execute()
{
    // The selector needs both its target and itself set; with neither form usable, nothing
    // happens.
    if (m_selectorTarget && m_selector)
        (m_selectorTarget->*m_selector)();
    else if (m_function)
        m_function();
}

} // namespace engine
