#pragma once

#include "newLuaLib/newLuaLib.h"

#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "support/LogCapture.h"
#include "support/NginxFixture.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace nettest {

// A headless director, a Lua engine with every native module (as the host leaves it
// before "main.lua" runs) and a writable folder of its own in a fresh temporary folder.
// The shared HTTP client is made after the Lua engine, as in the game, and destroyed
// again with everything else.
class NetScriptFixture : public testing::Test {
protected:
    void SetUp() override
    {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setFixedTimeStep(true);
        m_folder = testsupport::makeFreshFolder("courtside-net");
        m_previousWritablePath = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_folder + "/writable/");
        std::filesystem::create_directories(m_folder + "/writable/gameRes");
        m_engine = new engine::LuaEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(m_engine);
        L = m_engine->getLuaStack()->getLuaState();
        luaopen_newLuaLib(L);
        ASSERT_EQ(run("events = {}"), "");
    }
    void TearDown() override
    {
        engine::HttpClient::destroyInstance();
        engine::Director::getInstance()->reset();
        engine::ScriptEngineManager::instance().removeScriptEngine();
        engine::FileUtils::getInstance()->setWritablePath(m_previousWritablePath);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string root() const { return m_folder + "/writable/gameRes/"; }

    // Runs chunk; returns its results joined by "|" (nil as "nil"), or "error: <message>".
    std::string run(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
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

    // Runs frames until the Lua expression is true; false when it was not within a bound
    // meant only to keep a broken test from hanging.
    bool pumpUntil(const std::string& condition)
    {
        for (int i = 0; i < 3000; ++i) {
            engine::Director::getInstance()->mainLoop();
            if (run("return " + condition) == "true")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine::Director::getInstance()->mainLoop();
    }

    testsupport::LogCapture logs;
    engine::LuaEngine* m_engine = nullptr;
    lua_State* L = nullptr;
    std::string m_folder;
    std::string m_previousWritablePath;
};

} // namespace nettest
