/*
 * Keeps one list of observer records, native (a selector) and script (a handler number), and
 * delivers each post by walking a copy of it. The records are shared between list and copy, so
 * removal both erases a record and clears its alive flag, which is how a post already running
 * learns of it. Targets and senders are raw pointers; refDestroyed drops or neutralises the
 * records that name a dying object. The script hook lives outside the instance and so survives
 * purge.
 */
#include "engine/platform/NotificationCenter.h"

#include <algorithm>

namespace engine {

namespace {
NotificationCenter* s_instance = nullptr;

NotificationCenter::ScriptCallHook& scriptCallHook()
{
    static NotificationCenter::ScriptCallHook s_hook;
    return s_hook;
}
}

NotificationCenter* NotificationCenter::getInstance()
{
    if (!s_instance)
        s_instance = new NotificationCenter();
    return s_instance;
}

void NotificationCenter::purge()
{
    NotificationCenter* instance = s_instance;
    // Cleared before the release, so a getInstance call made during destruction builds a new
    // centre instead of returning the dying one.
    s_instance = nullptr;
    if (instance)
        instance->release();
}

NotificationCenter::ScriptCallHook NotificationCenter::setScriptCallHook(ScriptCallHook hook)
{
    ScriptCallHook previous = std::move(scriptCallHook());
    scriptCallHook() = std::move(hook);
    return previous;
}

NotificationCenter::~NotificationCenter()
{
    for (auto& observer : m_observers)
        observer->alive = false;
}

void NotificationCenter::addObserver(
    Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender)
{
    if (!target || !selector)
        return;
    // Selector and sender are not compared: a second call for the same target and name with
    // another selector or sender is ignored and the first registration stays. A script
    // registration for the pair does not block a native one.
    for (auto& observer : m_observers)
        if (observer->alive && observer->target == target && observer->name == name && observer->selector)
            return;
    RefWatcher::watch(target);
    RefWatcher::watch(sender);
    m_observers.push_back(std::make_shared<Observer>(Observer { target, selector, 0, name, sender }));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name)
{
    std::erase_if(m_observers, [&](const std::shared_ptr<Observer>& observer) {
        if (observer->target != target || observer->name != name || !observer->selector)
            return false;
        observer->alive = false;
        return true;
    });
}

int NotificationCenter::removeAllObservers(Ref* target)
{
    int removed = 0;
    // Unlike the two removers by name, this takes native and script registrations alike, under
    // every name.
    std::erase_if(m_observers, [&](const std::shared_ptr<Observer>& observer) {
        if (observer->target != target)
            return false;
        observer->alive = false;
        ++removed;
        return true;
    });
    return removed;
}

void NotificationCenter::registerScriptObserver(Ref* target, int handler, const std::string& name)
{
    // Zero marks a record without a script handler, and is also what getObserverHandlerByName
    // returns when it finds none.
    if (handler == 0)
        return;
    for (auto& observer : m_observers)
        if (observer->alive && observer->target == target && observer->name == name && observer->handler)
            return;
    RefWatcher::watch(target);
    m_observers.push_back(std::make_shared<Observer>(Observer { target, nullptr, handler, name, nullptr }));
}

void NotificationCenter::unregisterScriptObserver(Ref* target, const std::string& name)
{
    std::erase_if(m_observers, [&](const std::shared_ptr<Observer>& observer) {
        if (observer->target != target || observer->name != name || !observer->handler)
            return false;
        observer->alive = false;
        return true;
    });
}

int NotificationCenter::getObserverHandlerByName(const std::string& name) const
{
    // Targets are not considered: with several script observers on one name, the earliest
    // registered handler wins.
    for (auto& observer : m_observers)
        if (observer->alive && observer->handler && observer->name == name)
            return observer->handler;
    return 0;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object)
{
    // Observers added or removed by a callback change the list, not this copy; removed
    // ones are marked and skipped.
    std::vector<std::shared_ptr<Observer>> observers = m_observers;
    // The centre itself may be purged by a callback.
    retain();
    for (auto& observer : observers) {
        if (!observer->alive || observer->name != name)
            continue;
        // With sender A, a post with A or with null passes and one with B is skipped. Once A is
        // destroyed only null posts pass; senderGone keeps the cleared sender from reading as "no
        // filter".
        if (object && (observer->senderGone || (observer->sender && observer->sender != object)))
            continue;
        if (observer->selector && observer->target)
            (observer->target->*observer->selector)(object);
        else if (observer->handler && scriptCallHook())
            scriptCallHook()(observer->handler, name, object);
    }
    // This may drop the last reference if a callback purged the centre, so no member may be
    // touched after it.
    release();
}

unsigned NotificationCenter::getObserverCount() const
{
    return static_cast<unsigned>(m_observers.size());
}

void NotificationCenter::refDestroyed(Ref* object)
{
    // The object is only compared by address, never dereferenced, as it is being destroyed.
    std::erase_if(m_observers, [object](const std::shared_ptr<Observer>& observer) {
        if (observer->target == object) {
            observer->alive = false;
            return true;
        }
        // A destroyed sender filter still lets posts without an object through, but no
        // new object at the same address may match it.
        if (observer->sender == object) {
            observer->sender = nullptr;
            observer->senderGone = true;
        }
        return false;
    });
}

} // namespace engine
