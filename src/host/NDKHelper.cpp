#include "host/NDKHelper.h"

#include "engine/base/Log.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/ScriptEngineManager.h"

extern "C" {
#include <lua.h>
}

#include <map>

namespace {

// Listener handler ids by message name. Their functions live in the Lua state that was
// current when they were registered; reset() drops them before a restart closes it.
std::map<std::string, int>& listeners()
{
    static std::map<std::string, int> s_listeners;
    return s_listeners;
}

std::vector<NDKHelper::Message>& sent()
{
    static std::vector<NDKHelper::Message> s_sent;
    return s_sent;
}

void releaseHandler(int handler)
{
    if (handler == 0)
        return;
    if (engine::ScriptEngine* scriptEngine = engine::ScriptEngineManager::instance().getScriptEngine())
        scriptEngine->removeScriptHandler(handler);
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
    int& slot = listeners()[name];
    releaseHandler(slot);
    slot = handler;
}

void NDKHelper::reset()
{
    // Taken out first: releasing may run script code (collectors) that listens again.
    std::map<std::string, int> old;
    old.swap(listeners());
    for (const auto& [name, handler] : old)
        releaseHandler(handler);
}

bool NDKHelper::deliverNativeMessage(const std::string& name, const std::string& params)
{
    auto it = listeners().find(name);
    engine::LuaEngine* luaEngine = engine::LuaEngine::current();
    if (it == listeners().end() || !luaEngine)
        return false;
    const int handler = it->second;
    luaEngine->getLuaStack()->pushString(std::string_view(params));
    luaEngine->executeFunctionByHandler(handler, 1);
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
