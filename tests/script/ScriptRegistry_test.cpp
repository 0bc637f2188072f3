// The script engine with the system's modules on top, as the application host runs it:
// registration, restart, and the handler checks of the system's own bindings.
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/tolua/ScriptEventHandler.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/touch/TouchDispatcher.h"
#include "newLuaLib/newLuaLib.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

// Runs a director with one scene and a script engine that sees the same scene as the Lua global
// "scene". m_engineNow and L belong to the current engine and are replaced by start(), so a test
// must not keep a copy of L across restart().
class ScriptRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_director = engine::Director::getInstance();
        m_director->reset();
        // A fixed step keeps scheduler time independent of how fast the test machine runs.
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_director->mainLoop();
        start();
    }
    void TearDown() override
    {
        engine::ScriptEngineManager::instance().removeScriptEngine();
        m_director->reset();
        engine::PoolManager::instance().currentPool().clear();
    }
    // What the host's script-engine start does.
    void start()
    {
        auto& manager = engine::ScriptEngineManager::instance();
        // Whatever engine is installed goes before the default one is requested, on the first
        // start as well as on a restart.
        manager.removeScriptEngine();
        m_engineNow = engine::LuaEngine::defaultEngine();
        manager.setScriptEngine(m_engineNow);
        L = m_engineNow->getLuaStack()->getLuaState();
        ASSERT_EQ(luaopen_newLuaLib(L), 1);
        // Drops the value luaopen_newLuaLib left on the stack, so each test begins with an empty
        // one.
        lua_settop(L, 0);
        m_engineNow->getLuaStack()->pushObject(m_scene, "Scene");
        lua_setglobal(L, "scene");
    }
    // What the host's restart step does: clean, close the state itself, start again.
    void restart()
    {
        // The order matters: the old state is cleaned, then closed, and only then does start()
        // point L at the new one. Until start() has done so, L still names the closed state.
        m_engineNow->getLuaStack()->clean();
        m_engineNow->getLuaStack()->close();
        start();
    }
    // Runs a chunk and returns "" on success or the error text. Loading and calling each leave one
    // message on the stack when they fail, so a single pop serves both.
    std::string run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
            // Lua puts the chunk's name and line in front, as in [string "..."]:1: message.
            // Cutting five characters past the start of "]:1: " leaves the bare message; an error
            // on a later line of a chunk keeps its prefix.
            auto position = error.find("]:1: ");
            if (position != std::string::npos)
                error.erase(0, position + 5);
        }
        return error;
    }
    // Evaluates an expression as text, so nil gives "nil" and the number 1 gives "1". Failures
    // begin with "error: " and so cannot pass for an expected value.
    std::string eval(const std::string& expression)
    {
        std::string code = "return tostring(" + expression + ")";
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        std::string result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }

    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
    engine::LuaEngine* m_engineNow = nullptr;
    lua_State* L = nullptr;
    testsupport::LogCapture m_log;
};

TEST_F(ScriptRegistry, EngineClassesComeBeforeTheModulesThatDeriveFromThem)
{
    for (const char* name :
        { "Node", "Layer", "Sprite", "SpriteBatchNode", "LabelTTF", "LabelBMFont", "Ref" })
        EXPECT_EQ(eval(std::string("type(") + name + ")"), "table") << name;
    // A system class keeps the engine base's methods.
    if (eval("type(DownloadRequest)") == "table") {
        EXPECT_EQ(eval("DownloadRequest():getReferenceCount()"), "1");
    }
}

TEST_F(ScriptRegistry, SystemHandlerArgumentsAreCheckedAsFunctions)
{
    // A build without the download module has no such class; the test is then skipped rather than
    // failed.
    if (eval("type(DownloadRequest)") != "table")
        GTEST_SKIP() << "the download module is not linked";
    ASSERT_EQ(run("request = DownloadRequest()"), "");
    // Self is argument #1, so the handler is #2. A missing value and a value of the wrong type are
    // reported differently: nil asks for a 'value', while 3 is named as '[not function]'.
    EXPECT_EQ(run("request:registerScriptTapHandler(nil)"),
        "error in function 'registerScriptTapHandler'.\n     argument #2 is 'nil'; 'value' expected.\n");
    EXPECT_EQ(run("request:registerScriptTapHandler(3)"),
        "error in function 'registerScriptTapHandler'.\n     argument #2 is 'number'; '[not function]' "
        "expected.\n");
    EXPECT_EQ(run("request:registerScriptTapHandler(function() end)"), "");
    EXPECT_NE(eval("request:getScriptTapHandler()"), "0");
}

TEST_F(ScriptRegistry, ARestartGivesAFreshStateAndForgetsTheOldHandlers)
{
    // Leaves three things behind in the old state: a global, a touch handler on a layer that stays
    // in the scene, and a scheduled function with interval 0.
    ASSERT_EQ(run("marker = 1\n"
                  "layer = Layer:create() scene:addChild(layer)\n"
                  "layer:registerScriptTouchHandler(function() return true end)\n"
                  "Director:getInstance():getScheduler():scheduleScriptFunc(function() end, 0, false)"),
        "");
    restart();
    EXPECT_EQ(eval("marker"), "nil");
    EXPECT_EQ(eval("type(Node)"), "table");
    // The layer survived in the scene; its old handler and the old entry are gone quietly.
    m_director->getTouchDispatcher()->touchBeganAt(1, { 5, 5 });
    m_director->getTouchDispatcher()->touchEndedAt(1, { 5, 5 });
    // Gives the scheduler a turn, so a leftover entry from the old state would run here and show
    // up in the log.
    m_director->mainLoop();
    EXPECT_FALSE(m_log.containsSubstring("[LUA ERROR]"));
    // L is already the new state. The count is taken before anything is registered in it, so it
    // must be 0.
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), 0);
    // And the new state works as the first did.
    ASSERT_EQ(run("touched = 0\n"
                  "scene:getChildren():objectAtIndex(0):registerScriptTouchHandler(function() touched = "
                  "touched + 1 end)"),
        "");
    // A new touch id, since touch 1 has ended. One began event must reach the newly registered
    // handler exactly once.
    m_director->getTouchDispatcher()->touchBeganAt(2, { 5, 5 });
    EXPECT_EQ(eval("touched"), "1");
}

TEST_F(ScriptRegistry, ObjectsCollectedAtTheRestartStayAliveWhileTheSceneHoldsThem)
{
    // The node is held twice, by the Lua variable and by the scene. Closing the state collects the
    // variable's hold, and the count of 1 below is the scene's own.
    ASSERT_EQ(run("kept = Node() kept:setTag(42) scene:addChild(kept)"), "");
    restart();
    ASSERT_NE(m_scene->getChildByTag(42), nullptr);
    EXPECT_EQ(m_scene->getChildByTag(42)->getReferenceCount(), 1u);
}

TEST_F(ScriptRegistry, EventHandlerObjectsCallTheirFunctionUntilReleased)
{
    ASSERT_EQ(
        run("got = nil\n"
            "handler = ScriptEventHandler:create(function(event, value) got = event .. value return 1 end)"),
        "");
    lua_getglobal(L, "handler");
    // The Lua userdata is a block holding a pointer to the object, hence the double step. The
    // global keeps the userdata alive after the pop.
    auto* handler = static_cast<engine::ScriptEventHandler*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    handler->retain(); // as the HTTP client keeps it
    // Taken while the function is registered, so the final release must bring the count to exactly
    // one less.
    int before = engine::LuaHandlerRegistry::count(L);
    // Drops what the pool still holds; from here the retain above is what keeps the handler usable
    // for notify().
    engine::PoolManager::instance().currentPool().clear();
    // The script joins "finished" and 3 into "finished3", and its return value 1 comes back
    // through notify().
    EXPECT_EQ(handler->notify("finished", 3), 1);
    EXPECT_EQ(eval("got"), "finished3");
    handler->release();
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before - 1);
    // The variable still exists in Lua, but its object is gone. The call must end in a script
    // error instead of reaching freed memory.
    EXPECT_EQ(run("handler:getHandler()"), "invalid 'self' in function 'getHandler'");
}

} // namespace
