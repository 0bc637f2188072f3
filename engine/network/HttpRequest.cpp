/*
 * Manages what a request holds on to: a private copy of its body bytes, a retained target and a
 * script handler.
 */
#include "engine/network/HttpRequest.h"

#include <cstring>

namespace engine {

HttpRequest::~HttpRequest()
{
    unregisterScriptTapHandler();
    if (m_target)
        m_target->release();
}

void HttpRequest::setRequestData(const char* data, unsigned length)
{
    if (!data)
        length = 0;
    m_requestData.assign(data ? data : "", length);
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    // Retaining before releasing keeps the object alive when the new target is the one already
    // set.
    if (target)
        target->retain();
    if (m_target)
        m_target->release();
    m_target = target;
    m_selector = selector;
}

void HttpRequest::registerScriptTapHandler(int handler)
{
    m_scriptTapHandler.set(handler);
}

void HttpRequest::unregisterScriptTapHandler()
{
    m_scriptTapHandler.reset();
}

} // namespace engine
