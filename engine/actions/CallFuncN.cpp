/*
 * Wraps a selector or std::function that takes the running node as an instant action.
 */
#include "engine/actions/CallFuncN.h"

namespace engine {

CallFuncN::~CallFuncN()
{
    // Balances the retain in create(), which accepts a null target.
    if (m_selectorTarget)
        m_selectorTarget->release();
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector)
{
    auto* action = new CallFuncN();
    if (target)
        target->retain();
    action->m_selectorTarget = target;
    action->m_selector = selector;
    action->autorelease();
    return action;
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function)
{
    auto* action = new CallFuncN();
    action->m_function = std::move(function);
    action->autorelease();
    return action;
}

void CallFuncN::execute()
{
    // m_target is the node given to startWithTarget(), which may differ from m_selectorTarget, the
    // object called.
    if (m_selectorTarget && m_selector)
        (m_selectorTarget->*m_selector)(m_target);
    else if (m_function)
        m_function(m_target);
}

} // namespace engine
