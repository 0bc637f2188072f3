#include "host/NDKHelper.h"

#include "engine/base/Log.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/ScriptHandler.h"

extern "C" {
#include <lua.h>
}

#include <map>
#include <memory>

namespace {

// Listener handlers by message name. Their functions live in the Lua state that was
// current when they were registered; reset() drops them before a restart closes it.
// Shared, so that a listener replaced or reset while it runs is not freed inside the call.
using Listeners = std::map<std::string, std::shared_ptr<engine::ScriptHandler>>;
Listeners& listeners()
{
    // Never destroyed: nothing is released into a state during static destruction.
    static auto* s_listeners = new Listeners();
    return *s_listeners;
}

std::vector<NDKHelper::Message>& sent()
{
    static std::vector<NDKHelper::Message> s_sent;
    return s_sent;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

void NDKHelper::sendMessageToNative(const char* method, const char* params)
{
    engine::log("NDKHelper send %s %s", orEmpty(method), orEmpty(params));
    sent().push_back({ orEmpty(method), orEmpty(params) });
}

std::string NDKHelper::sendMessageToNativeSync(const char* method, const char* params)
{
    engine::log("NDKHelper send sync %s %s", orEmpty(method), orEmpty(params));
    sent().push_back({ orEmpty(method), orEmpty(params) });
    // No Java side answers on the desktop.
    return std::string();
}

void NDKHelper::listenNativeMessage(const char* name)
{
    engine::LuaEngine* luaEngine = engine::LuaEngine::current();
    lua_State* L = luaEngine ? luaEngine->getLuaStack()->getLuaState() : nullptr;
    if (!name || !L)
        return;
    lua_getglobal(L, name);
    const int handler = engine::LuaHandlerRegistry::reference(L, -1);
    lua_pop(L, 1);
    if (handler == 0) {
        engine::log("NDKHelper listen %s: no such function", name);
        return;
    }
    auto listener = std::make_shared<engine::ScriptHandler>(handler);
    // The previous one, if any, is released after the table no longer names it.
    listeners()[name].swap(listener);
}

void NDKHelper::reset()
{
    // Taken out first: releasing may run script code (collectors) that listens again.
    Listeners old;
    old.swap(listeners());
    old.clear();
}

bool NDKHelper::deliverNativeMessage(const std::string& name, const std::string& params)
{
    auto it = listeners().find(name);
    if (it == listeners().end() || !engine::LuaEngine::current())
        return false;
    std::shared_ptr<engine::ScriptHandler> listener = it->second; // may listen again meanwhile
    listener->call(params);
    return true;
}

const std::vector<NDKHelper::Message>& NDKHelper::sentMessages()
{
    return sent();
}

void NDKHelper::clearSentMessages()
{
    sent().clear();
}

std::size_t NDKHelper::listenerCount()
{
    return listeners().size();
}
