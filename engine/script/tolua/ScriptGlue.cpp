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
#include "engine/script/tolua/ScriptTouchHandlers.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Releases its handler when the last copy of the action's function goes.
struct HandlerHolder {
    explicit HandlerHolder(int id)
        : handler(id)
    {
    }
    ~HandlerHolder() { releaseScriptHandler(handler); }
    HandlerHolder(const HandlerHolder&) = delete;
    HandlerHolder& operator=(const HandlerHolder&) = delete;
    int handler;
};

// A registration made by a script, with the engine whose state holds its handler.
struct Registration {
    int handler;
    ScriptEngine* owner;
};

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

void releaseScriptHandler(int handler)
{
    if (handler == 0)
        return;
    if (ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine())
        engine->removeScriptHandler(handler);
}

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
    auto holder = std::make_shared<HandlerHolder>(handler);
    return CallFunc::create([holder] {
        if (LuaEngine* engine = LuaEngine::current())
            engine->executeFunctionByHandler(holder->handler, 0);
    });
}

CallFuncN* callFuncNWithScriptHandler(int handler)
{
    auto holder = std::make_shared<HandlerHolder>(handler);
    return CallFuncN::create([holder](Node* node) {
        if (LuaEngine* engine = LuaEngine::current()) {
            engine->getLuaStack()->pushObject(node, "Node");
            engine->executeFunctionByHandler(holder->handler, 1);
        }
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
        releaseScriptHandler(handler);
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
        releaseScriptHandler(handler);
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
        it = scriptEntries().erase(it);
    }
    NotificationCenter* center = NotificationCenter::getInstance();
    for (auto it = scriptObservers().begin(); it != scriptObservers().end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        center->unregisterScriptObserver(it->first.first, it->first.second);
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
    Scheduler::setScriptCallHook([](int handler, float dt) {
        if (LuaEngine* engine = LuaEngine::current()) {
            engine->getLuaStack()->pushFloat(dt);
            engine->executeFunctionByHandler(handler, 1);
        }
    });
    NotificationCenter::setScriptCallHook([](int handler, const std::string& name, Ref* object) {
        if (LuaEngine* engine = LuaEngine::current()) {
            LuaStack* stack = engine->getLuaStack();
            stack->pushString(name);
            stack->pushObject(object, "Ref");
            engine->executeFunctionByHandler(handler, 2);
        }
    });
}

} // namespace engine
