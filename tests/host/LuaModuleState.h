#pragma once

#include "engine/script/tolua/EngineBindings.h"
#include "engine/script/lua/LuaStack.h"
#include "newLuaLib/newLuaLib.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace hosttest {

// A Lua state as the script engine makes it (the engine's own classes first), with every
// native module registered.
class LuaModuleState {
public:
    LuaModuleState()
    {
        engine::registerEngineBindings(L());
        luaopen_newLuaLib(L());
    }

    lua_State* L() const { return m_stack.getLuaState(); }

    // Runs chunk and returns its first result as a string (binary-safe; "" when it is no
    // string or number). A Lua error fails the test.
    std::string run(const std::string& chunk)
    {
        lua_State* state = L();
        lua_settop(state, 0);
        if (luaL_loadbuffer(state, chunk.data(), chunk.size(), "test") != 0
            || lua_pcall(state, 0, 1, 0) != 0) {
            ADD_FAILURE() << lua_tostring(state, -1) << "\nin: " << chunk;
            lua_settop(state, 0);
            return "";
        }
        std::size_t length = 0;
        const char* text = lua_isstring(state, -1) ? lua_tolstring(state, -1, &length) : nullptr;
        std::string result = text ? std::string(text, length) : "";
        lua_settop(state, 0);
        return result;
    }

    // Runs chunk, which must fail, and returns the error text.
    std::string error(const std::string& chunk)
    {
        lua_State* state = L();
        lua_settop(state, 0);
        std::string message;
        if (luaL_dostring(state, chunk.c_str()) == 0)
            ADD_FAILURE() << "no error from: " << chunk;
        else
            message = lua_tostring(state, -1);
        lua_settop(state, 0);
        return message;
    }

private:
    engine::LuaStack m_stack;
};

} // namespace hosttest
