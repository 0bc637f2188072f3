#include "engine/script/tolua/ScriptGlue.h"

#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/base/Array.h"
#include "engine/sprite/ProgressTimer.h"
#include "engine/director/Director.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/scene/Layer.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/ScriptHandler.h"
#include "engine/script/tolua/ScriptTouchHandlers.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Shared by its owner (an action's function, a registration) and any call under way: a
// handler may drop its own action or registration, and must not be freed inside the call.
using SharedHandler = std::shared_ptr<ScriptHandler>;

SharedHandler sharedHandler(int id)
{
    return std::make_shared<ScriptHandler>(id);
}

// A registration made by a script, with the engine whose state holds its handler.
struct Registration {
    int handler; // the id, to find it in registeredHandlers()
    ScriptEngine* owner;
};

// The handlers of scheduler entries and observers by id: the engine's hooks name them by
// id. Ids are unique in the process. Never destroyed: nothing is released into a state
// during static destruction.
std::unordered_map<int, SharedHandler>& registeredHandlers()
{
    static auto* s_handlers = new std::unordered_map<int, SharedHandler>();
    return *s_handlers;
}

void forgetRegistered(int id)
{
    auto found = registeredHandlers().find(id);
    if (found == registeredHandlers().end())
        return;
    // Released after the entry is gone: releasing may run collectors that register again.
    SharedHandler handler = std::move(found->second);
    registeredHandlers().erase(found);
}

template <class... A> void callRegistered(int id, const A&... args)
{
    auto found = registeredHandlers().find(id);
    if (found == registeredHandlers().end())
        return;
    SharedHandler keep = found->second;
    keep->call(args...);
}

std::map<std::pair<Scheduler*, unsigned>, Registration>& scriptEntries()
{
    static std::map<std::pair<Scheduler*, unsigned>, Registration> s_entries;
    return s_entries;
}

std::map<std::pair<Ref*, std::string>, Registration>& scriptObservers()
{
    static std::map<std::pair<Ref*, std::string>, Registration> s_observers;
    return s_observers;
}

ScriptEngine* currentEngine()
{
    return ScriptEngineManager::instance().getScriptEngine();
}

std::vector<FiniteTimeAction*> finiteActions(Array* actions)
{
    std::vector<FiniteTimeAction*> list;
    if (!actions)
        return list;
    for (Ref* object : *actions)
        if (auto* action = dynamic_cast<FiniteTimeAction*>(object))
            list.push_back(action);
    return list;
}

} // namespace

void layerRegisterScriptTouchHandler(Layer* layer, int handler, int priority, bool swallows)
{
    ScriptTouchHandlers::instance().registerHandler(layer, handler, priority, swallows);
}

void layerUnregisterScriptTouchHandler(Layer* layer)
{
    ScriptTouchHandlers::instance().unregisterHandler(layer);
}

CallFunc* callFuncWithScriptHandler(int handler)
{
    return CallFunc::create([handler = sharedHandler(handler)] {
        SharedHandler keep = handler; // the call may stop the action and free this function
        keep->call();
    });
}

CallFuncN* callFuncNWithScriptHandler(int handler)
{
    return CallFuncN::create([handler = sharedHandler(handler)](Node* node) {
        SharedHandler keep = handler; // the call may stop the action and free this function
        keep->call(scriptObject(node, "Node"));
    });
}

Sequence* sequenceWithArray(Array* actions)
{
    auto list = finiteActions(actions);
    return list.empty() ? nullptr : Sequence::create(list);
}

Spawn* spawnWithArray(Array* actions)
{
    auto list = finiteActions(actions);
    return list.empty() ? nullptr : Spawn::create(list);
}

void progressTimerSetType(ProgressTimer* timer, int type)
{
    if (timer
        && (type == static_cast<int>(ProgressTimer::Type::Radial)
            || type == static_cast<int>(ProgressTimer::Type::Bar)))
        timer->setType(static_cast<ProgressTimer::Type>(type));
}

int progressTimerGetType(ProgressTimer* timer)
{
    return timer ? static_cast<int>(timer->getType()) : 0;
}

unsigned schedulerScheduleScriptFunc(Scheduler* scheduler, int handler, float interval, bool paused)
{
    if (!scheduler)
        return 0;
    unsigned entry = scheduler->scheduleScriptFunc(handler, interval, paused);
    scriptEntries()[{ scheduler, entry }] = { handler, currentEngine() };
    registeredHandlers()[handler] = sharedHandler(handler);
    return entry;
}

void schedulerUnscheduleScriptEntry(Scheduler* scheduler, unsigned entryId)
{
    if (!scheduler)
        return;
    scheduler->unscheduleScriptEntry(entryId);
    auto found = scriptEntries().find({ scheduler, entryId });
    if (found != scriptEntries().end()) {
        int handler = found->second.handler;
        scriptEntries().erase(found);
        forgetRegistered(handler);
    }
}

void notificationRegisterScriptObserver(
    NotificationCenter* center, Ref* target, int handler, const std::string& name)
{
    if (!center)
        return;
    notificationUnregisterScriptObserver(center, target, name);
    center->registerScriptObserver(target, handler, name);
    scriptObservers()[{ target, name }] = { handler, currentEngine() };
    registeredHandlers()[handler] = sharedHandler(handler);
}

void notificationUnregisterScriptObserver(NotificationCenter* center, Ref* target, const std::string& name)
{
    if (!center)
        return;
    center->unregisterScriptObserver(target, name);
    auto found = scriptObservers().find({ target, name });
    if (found != scriptObservers().end()) {
        int handler = found->second.handler;
        scriptObservers().erase(found);
        forgetRegistered(handler);
    }
}

void dropScriptRegistrations(ScriptEngine* owner)
{
    // The scheduler and centre of a registration may have been replaced since; only the
    // live ones are told.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (auto it = scriptEntries().begin(); it != scriptEntries().end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        if (it->first.first == scheduler)
            scheduler->unscheduleScriptEntry(it->first.second);
        registeredHandlers().erase(it->second.handler);
        it = scriptEntries().erase(it);
    }
    NotificationCenter* center = NotificationCenter::getInstance();
    for (auto it = scriptObservers().begin(); it != scriptObservers().end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        center->unregisterScriptObserver(it->first.first, it->first.second);
        registeredHandlers().erase(it->second.handler);
        it = scriptObservers().erase(it);
    }
    ScriptTouchHandlers::instance().dropHandlersOf(owner);
}

void installScriptCallHooks()
{
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    Scheduler::setScriptCallHook([](int handler, float dt) { callRegistered(handler, dt); });
    NotificationCenter::setScriptCallHook([](int handler, const std::string& name, Ref* object) {
        callRegistered(handler, name, scriptObject(object, "Ref"));
    });
}

} // namespace engine
