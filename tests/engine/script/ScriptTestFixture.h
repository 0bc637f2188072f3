#pragma once

#include "engine/base/AutoreleasePool.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/fixtures/ScriptProbe.h"
#include "lua_ScriptProbe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

// A fresh Lua engine installed as the current one, with the probe classes bound.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe::Counters::reset();
        m_engine = new engine::LuaEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(m_engine);
        L = m_engine->getLuaStack()->getLuaState();
        tolua_ScriptProbe_open(L);
    }
    void TearDown() override
    {
        engine::ScriptEngineManager::instance().removeScriptEngine();
        engine::PoolManager::instance().currentPool().clear();
    }

    // Runs code; returns "" on success, else the error text without the position
    // ("[string \"...\"]:1: ") that Lua puts before errors raised with a location.
    std::string run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
            std::string chunk = "[string \"" + code + "\"]:1: ";
            if (error.compare(0, chunk.size(), chunk) == 0)
                error.erase(0, chunk.size());
        }
        return error;
    }
    // Evaluates an expression to a string (tostring of its value).
    std::string eval(const std::string& expression)
    {
        std::string code = "return tostring(" + expression + ")";
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }
    void collectGarbage() { lua_gc(L, LUA_GCCOLLECT, 0); }

    engine::LuaEngine* m_engine = nullptr;
    lua_State* L = nullptr;
    testsupport::LogCapture m_log;
};
