#pragma once

#include "newLuaLib/newLuaLib.h"

#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

namespace testsupport {

// A Lua script engine installed as the current one, with every native module
// registered, as the host leaves it before "main.lua" runs. Native code that calls
// handlers through the current engine reaches this state. Test files of libcourtside's
// folders derive their script fixtures from it.
class ScriptEngineFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_engine = new engine::LuaEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(m_engine);
        L = m_engine->getLuaStack()->getLuaState();
        luaopen_newLuaLib(L);
    }
    void TearDown() override { engine::ScriptEngineManager::instance().removeScriptEngine(); }

    // Runs chunk; returns its results joined by "|" (nil as "nil", booleans as "true" and
    // "false"), or "error: <message>".
    std::string run(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            // The position prefix ("[string ...]:1: ") depends on how the call was made;
            // a binding's own text starts at "error in function".
            std::string text = lua_tostring(L, -1);
            const auto start = text.find("error in function");
            std::string message = "error: " + (start == std::string::npos ? text : text.substr(start));
            lua_settop(L, top);
            return message;
        }
        std::string joined;
        for (int i = top + 1; i <= lua_gettop(L); ++i) {
            if (i > top + 1)
                joined += "|";
            if (lua_isnil(L, i))
                joined += "nil";
            else if (lua_isboolean(L, i))
                joined += lua_toboolean(L, i) ? "true" : "false";
            else if (lua_isstring(L, i))
                joined += std::string(lua_tostring(L, i), lua_objlen(L, i));
            else
                joined += luaL_typename(L, i);
        }
        lua_settop(L, top);
        return joined;
    }

    engine::LuaEngine* m_engine = nullptr;
    lua_State* L = nullptr;
};

} // namespace testsupport
