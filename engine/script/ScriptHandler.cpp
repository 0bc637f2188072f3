#include "engine/script/ScriptHandler.h"

#include "engine/base/Log.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/lua/LuaObjectRegistry.h"

#include <lua.hpp>
#include <tolua++.h>

namespace engine {

ScriptHandler::ScriptHandler(ScriptHandler&& other) noexcept
    : m_id(other.m_id)
    , m_state(other.m_state)
    , m_serial(other.m_serial)
{
    other.m_id = 0;
    other.m_state = nullptr;
    other.m_serial = 0;
}

ScriptHandler& ScriptHandler::operator=(ScriptHandler&& other) noexcept
{
    if (this != &other) {
        release();
        m_id = other.m_id;
        m_state = other.m_state;
        m_serial = other.m_serial;
        other.m_id = 0;
        other.m_state = nullptr;
        other.m_serial = 0;
    }
    return *this;
}

void ScriptHandler::set(int id)
{
    release();
    if (id == 0)
        return;
    LuaEngine* engine = LuaEngine::current();
    lua_State* L = engine ? engine->getLuaStack()->getLuaState() : nullptr;
    if (!L)
        return; // no state can hold this id
    m_id = id;
    m_state = L;
    m_serial = engine->getLuaStack()->serial();
}

void ScriptHandler::release()
{
    const int id = m_id;
    lua_State* L = m_state;
    const std::uint64_t serial = m_serial;
    m_id = 0;
    m_state = nullptr;
    m_serial = 0;
    if (id == 0)
        return;
    if (!LuaObjectRegistry::onOpeningThread()) {
        // Queued for the main thread. Ids are unique for the process, so if the state has
        // closed meanwhile the removal finds nothing in any later state.
        LuaObjectRegistry::removeHandlerAnyThread(id);
        return;
    }
    if (LuaObjectRegistry::isOpen(L, serial))
        LuaHandlerRegistry::remove(L, id);
}

int ScriptHandler::id() const
{
    return m_id != 0 && LuaObjectRegistry::isOpen(m_state, m_serial) ? m_id : 0;
}

LuaStack* ScriptHandler::liveStack() const
{
    if (m_id == 0)
        return nullptr;
    LuaEngine* engine = LuaEngine::current();
    if (!engine)
        return nullptr;
    LuaStack* stack = engine->getLuaStack();
    if (stack->getLuaState() != m_state || stack->serial() != m_serial)
        return nullptr;
    return stack;
}

int ScriptHandler::stackTop(LuaStack* stack)
{
    return lua_gettop(stack->getLuaState());
}

void ScriptHandler::pushObject(LuaStack& stack, const ScriptObject& object)
{
    lua_State* L = stack.getLuaState();
    if (!L)
        return;
    if (object.ref)
        LuaObjectRegistry::push(L, object.ref, object.value, object.typeName);
    else
        LuaObjectRegistry::pushAs(L, nullptr, object.value, object.typeName);
}

// Neither finish reads a member after the script ran: the call may destroy this object.
int ScriptHandler::finishCall(LuaStack* stack, int top, int numArgs) const
{
    const int result = stack->executeFunctionByHandler(m_id, numArgs);
    // The call is balanced on every path but one (too few values); keep the caller's
    // frame exact regardless.
    if (lua_State* L = stack->getLuaState())
        if (lua_gettop(L) > top)
            lua_settop(L, top);
    return result;
}

void* ScriptHandler::finishCallForObject(LuaStack* stack, int top, int numArgs, const char* typeName) const
{
    const int id = m_id;
    if (!stack->executeFunctionByHandlerKeepingResult(id, numArgs))
        return nullptr;
    lua_State* L = stack->getLuaState();
    // tolua++'s checks push values as they go: they need an absolute index.
    const int at = lua_gettop(L);
    void* result = nullptr;
    tolua_Error error {};
    if (lua_isnil(L, at)) {
        log("[LUA ERROR] handler %d returned nil, not a %s", id, typeName);
    } else if (!lua_isuserdata(L, at) || !tolua_isusertype(L, at, typeName, 0, &error)) {
        const char* actual = lua_isuserdata(L, at) ? tolua_typename(L, at) : luaL_typename(L, at);
        log("[LUA ERROR] handler %d returned a %s, not a %s", id, actual, typeName);
    } else {
        result = tolua_tousertype(L, at, nullptr);
        if (!result)
            log("[LUA ERROR] handler %d returned a destroyed %s", id, typeName);
    }
    lua_settop(L, top);
    return result;
}

} // namespace engine
