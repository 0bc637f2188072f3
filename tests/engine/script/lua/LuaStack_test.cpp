/*
 * Calls Lua functions from C++ through the engine's stack and checks the returned int, the height
 * of the Lua stack and the error log. In the handler tests a snippet becomes an integer id, the
 * push calls lay down arguments, and the call by id consumes them; what the handler saw is then
 * read back from Lua globals. A failing handler gives 0 and a "[LUA ERROR]" entry, and the native
 * caller carries on. Further tests cover the garbage collector, script files found through ordered
 * search paths, and the lifetime of an engine, which its manager deletes on replacement or
 * removal.
 */
#include "engine/script/ScriptTestFixture.h"

#include "engine/platform/FileUtils.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using LuaStackTest = ScriptTest;

// Runs a snippet that must return a function and registers that function, giving back its id. Load
// and call results are not checked, so the snippet has to be valid Lua.
int handlerFrom(lua_State* L, const char* code)
{
    luaL_loadstring(L, code);
    lua_pcall(L, 0, 1, 0);
    int id = engine::LuaHandlerRegistry::reference(L, -1);
    // Registering leaves the function on the stack. Without this pop, the tests that expect an
    // empty stack afterwards would find one value too many.
    lua_pop(L, 1);
    return id;
}

// Pins down how a Lua result becomes an int: true is 1, false and no result are 0, 7.9 is cut to
// 7, and a string that is no number is 0. The last case adds the two pushed arguments, 2 + 3 = 5.
TEST_F(LuaStackTest, HandlerResultsCountAsInts)
{
    struct Case {
        const char* function;
        int expected;
    };
    const Case cases[] = {
        { "return function() return 1 end", 1 },
        { "return function() return true end", 1 },
        { "return function() return false end", 0 },
        { "return function() end", 0 },
        { "return function() return 7.9 end", 7 },
        { "return function() return 'x' end", 0 },
        { "return function(a, b) return a + b end", 5 },
    };
    for (const auto& c : cases) {
        int id = handlerFrom(L, c.function);
        auto* stack = m_engine->getLuaStack();
        // The same two arguments go to every case; Lua drops them for functions that declare no
        // parameters.
        stack->pushInt(2);
        stack->pushFloat(3.f);
        EXPECT_EQ(stack->executeFunctionByHandler(id, 2), c.expected) << c.function;
        stack->clean();
        EXPECT_EQ(lua_gettop(L), 0);
        stack->removeScriptHandler(id);
    }
}

TEST_F(LuaStackTest, ArgumentsArriveInOrderWithTheirTypes)
{
    ASSERT_EQ(run("seen = nil"), "");
    int id = handlerFrom(L,
        "return function(...) local t = {} for i = 1, select('#', ...) do "
        "t[#t + 1] = type((select(i, ...))) .. '=' .. tostring((select(i, ...))) end "
        "seen = table.concat(t, ',') end");
    auto* stack = m_engine->getLuaStack();
    stack->pushString("state");
    stack->pushInt(-4);
    stack->pushFloat(0.5f);
    stack->pushBoolean(true);
    stack->pushNil();
    stack->executeFunctionByHandler(id, 5);
    stack->clean();
    EXPECT_EQ(eval("seen"), "string=state,number=-4,number=0.5,boolean=true,nil=nil");
}

TEST_F(LuaStackTest, ObjectsArePushedWithTheirScriptTypeName)
{
    ASSERT_EQ(run("seen = nil"), "");
    int id = handlerFrom(L, "return function(g) seen = tolua.type(g) .. ':' .. g:getValue() end");
    // The type name alone would not show that the right object arrived, so the handler also reads
    // back the value 9 set here.
    auto* gadget = probe::Gadget::create();
    gadget->setValue(9);
    auto* stack = m_engine->getLuaStack();
    stack->pushObject(gadget, "Gadget");
    stack->executeFunctionByHandler(id, 1);
    stack->clean();
    EXPECT_EQ(eval("seen"), "Gadget:9");
}

TEST_F(LuaStackTest, ValueObjectsArePushedAsTheyAre)
{
    ASSERT_EQ(run("seen = nil"), "");
    int id = handlerFrom(L, "return function(s) seen = tolua.type(s) .. ' ' .. s.width end");
    // The object is a plain local, not a reference-counted one. It stays alive until the handler
    // has read its width.
    engine::Size size(7, 3);
    auto* stack = m_engine->getLuaStack();
    stack->pushObject(&size, "Size");
    stack->executeFunctionByHandler(id, 1);
    stack->clean();
    EXPECT_EQ(eval("seen"), "Size 7");
}

TEST_F(LuaStackTest, StringsAreBinarySafe)
{
    ASSERT_EQ(run("size, bytes = nil, nil"), "");
    int id = handlerFrom(
        L, "return function(s) size = #s bytes = s:byte(1) .. ',' .. s:byte(2) .. ',' .. s:byte(3) end");
    // The array has no terminator and holds a zero byte in the middle, so the length must be
    // passed. Measuring it as a C string would stop after 'a' and give 1 instead of 3.
    const char data[] = { 'a', '\0', 'b' };
    auto* stack = m_engine->getLuaStack();
    stack->pushString(data, sizeof data);
    stack->executeFunctionByHandler(id, 1);
    stack->clean();
    EXPECT_EQ(eval("size"), "3");
    EXPECT_EQ(eval("bytes"), "97,0,98");
}

TEST_F(LuaStackTest, AnErrorInAHandlerIsLoggedAndNativeCodeContinues)
{
    int id = handlerFrom(L, "return function() error('boom') end");
    auto* stack = m_engine->getLuaStack();
    stack->pushInt(1);
    EXPECT_EQ(stack->executeFunctionByHandler(id, 1), 0);
    stack->clean();
    EXPECT_EQ(lua_gettop(L), 0);
    bool logged = false;
    // Comparing rfind at position 0 with 0 tests for a prefix. The traceback must be in the same
    // entry as the message, so one log entry spans several text lines.
    for (const auto& line : m_log.lines())
        if (line.rfind("[LUA ERROR] [string \"return function() error('boom') end\"]:1: boom", 0) == 0)
            logged = line.find("stack traceback:") != std::string::npos;
    EXPECT_TRUE(logged);
    // The state still works.
    EXPECT_EQ(eval("1 + 1"), "2");
}

// Steps until done() holds, at most `limit` of them; returns the steps taken.
int stepUntil(engine::LuaStack* stack, const std::function<bool()>& done, int limit = 100000)
{
    int steps = 0;
    // The condition is tested before each step, so nothing runs if it already holds. The limit
    // turns a collector that makes no progress into a failed expectation in the caller instead of
    // an endless loop.
    while (!done() && steps < limit) {
        stack->stepCollector();
        ++steps;
    }
    return steps;
}

TEST_F(LuaStackTest, CollectorStepsReclaimGarbageAndLeaveAStoppedCollectorAlone)
{
    auto* stack = m_engine->getLuaStack();
    // Lua reports this count in whole kilobytes, so the margins below are in kilobytes too.
    auto kilobytes = [&] { return lua_gc(L, LUA_GCCOUNT, 0); };
    collectGarbage();
    // Taken right after a full collection, this is the baseline that both later comparisons use.
    const int live = kilobytes();
    // Garbage the allocator alone would not collect before the next cycle's threshold.
    ASSERT_EQ(run("collectgarbage('stop'); local t = {}; for i = 1, 20000 do t[i] = { i } end"), "");
    // The table is local to the chunk, so all 20000 inner tables are garbage by now, yet still
    // allocated because the script stopped the collector. More than 1000 KB of it keeps the later
    // margin of 200 KB meaningful.
    const int withGarbage = kilobytes();
    ASSERT_GT(withGarbage, live + 1000);
    // Stopped by a script: steps neither collect nor start the collector again.
    for (int i = 0; i < 1000; ++i)
        stack->stepCollector();
    EXPECT_EQ(eval("collectgarbage('isrunning')"), "false");
    EXPECT_GE(kilobytes(), withGarbage);
    // Running: steps alone bring the heap back to what is live.
    ASSERT_EQ(run("collectgarbage('restart')"), "");
    // The 200 KB of slack allows for what the test's own snippets allocate in between.
    stepUntil(stack, [&] { return kilobytes() < live + 200; });
    EXPECT_LT(kilobytes(), live + 200);
}

TEST_F(LuaStackTest, AFinalizerErrorInACollectorStepIsLogged)
{
    // The step runs finalizers; an error raised by one reaches the step, which must not
    // let it escape to native code (an unprotected error ends the process).
    ASSERT_EQ(
        run("local p = newproxy(true); getmetatable(p).__gc = function() error('finalizer boom') end"), "");
    auto* stack = m_engine->getLuaStack();
    // Serves both as the stop condition for the stepping and as the final check. The proxy is
    // unreachable once its chunk ends, but its finalizer runs late in a collection cycle, so the
    // number of steps needed is not fixed.
    auto logged = [&] {
        for (const auto& line : m_log.lines())
            if (line.rfind("[LUA ERROR] ", 0) == 0 && line.find("finalizer boom") != std::string::npos)
                return true;
        return false;
    };
    stepUntil(stack, logged);
    EXPECT_TRUE(logged());
    EXPECT_EQ(eval("1 + 1"), "2");
}

TEST_F(LuaStackTest, UnknownHandlerIdsAreLoggedNotCalled)
{
    auto* stack = m_engine->getLuaStack();
    stack->pushInt(1);
    EXPECT_EQ(stack->executeFunctionByHandler(123456, 1), 0);
    // The pushed argument is gone although no function was called and clean() was not used, so a
    // failed lookup still consumes its arguments.
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_TRUE(m_log.contains("[LUA ERROR] no script handler with id 123456"));
    stack->removeScriptHandler(123456); // ignored
    stack->removeScriptHandler(0);
}

TEST_F(LuaStackTest, AnArgumentCountBeyondTheStackIsLoggedNotCalled)
{
    ASSERT_EQ(run("calls = 0"), "");
    int id = handlerFrom(L, "return function() calls = calls + 1 end");
    auto* stack = m_engine->getLuaStack();
    stack->pushInt(1);
    // Claims three arguments with one on the stack. Trusting the count would reach below the
    // bottom of the Lua stack, so the call is refused, and the one argument is still removed.
    EXPECT_EQ(stack->executeFunctionByHandler(id, 3), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(eval("calls"), "0");
    EXPECT_TRUE(m_log.containsSubstring("called with 3 arguments but 1 on the stack"));
}

TEST_F(LuaStackTest, RemovingAHandlerReleasesIt)
{
    // The count is compared with this starting value, so the test does not depend on how many
    // handlers a new state already holds.
    int before = engine::LuaHandlerRegistry::count(L);
    int id = handlerFrom(L, "return function() return 1 end");
    ASSERT_EQ(engine::LuaHandlerRegistry::count(L), before + 1);
    m_engine->removeScriptHandler(id);
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before);
    // The function would return 1 if it still ran, so 0 shows that the id no longer leads to it.
    EXPECT_EQ(m_engine->executeFunctionByHandler(id, 0), 0);
}

TEST_F(LuaStackTest, HandlerIdsOfAClosedStateNeverNameHandlersOfTheNextOne)
{
    int stale = handlerFrom(L, "return function() return 1 end");
    // Installing a new engine deletes the fixture's one. From here on m_engine and L point to
    // freed objects, and the test must use only `fresh` and `next`.
    engine::ScriptEngineManager::instance().setScriptEngine(new engine::LuaEngine());
    auto* fresh = static_cast<engine::LuaEngine*>(engine::ScriptEngineManager::instance().getScriptEngine());
    lua_State* next = fresh->getLuaStack()->getLuaState();
    int id = handlerFrom(next, "return function() return 1 end");
    EXPECT_NE(id, stale);
    // If numbering restarted with each state, the stale id would equal the new one and this call
    // would release the new handler. The call below still returning 1 shows that it did not.
    fresh->removeScriptHandler(stale);
    EXPECT_EQ(fresh->executeFunctionByHandler(id, 0), 1);
}

TEST_F(LuaStackTest, HandlerCallsLeaveWhatLayBelowTheirArguments)
{
    // As from inside a binding, whose own arguments lie below: both entry points consume
    // only the handler's arguments, whatever the outcome.
    const int ok = handlerFrom(L, "return function(a) return a, 2, 3 end");
    const int failing = handlerFrom(L, "return function() error('boom') end");
    auto* stack = m_engine->getLuaStack();
    struct Case {
        const char* name;
        int handler;
        bool throughEngine;
        int expected;
    };
    const Case cases[] = {
        { "stack, success", ok, false, 5 },
        { "engine, success", ok, true, 5 },
        { "stack, error", failing, false, 0 },
        { "engine, error", failing, true, 0 },
        { "stack, unknown id", 987654, false, 0 },
        { "engine, unknown id", 987654, true, 0 },
    };
    // Stands for a caller's own value at index 1. After each of the six calls the height must be 1
    // again with this string untouched; clearing the whole stack would lose it, and leftover
    // results would raise the height.
    lua_pushstring(L, "below");
    for (const auto& c : cases) {
        stack->pushInt(5);
        const int result = c.throughEngine ? m_engine->executeFunctionByHandler(c.handler, 1)
                                           : stack->executeFunctionByHandler(c.handler, 1);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(lua_gettop(L), 1) << c.name;
        EXPECT_STREQ(lua_tostring(L, 1), "below") << c.name;
    }
    stack->clean();
}

TEST_F(LuaStackTest, AMissingGlobalFunctionIsLogged)
{
    // A missing function gives 0 and a log entry, not a Lua error that reaches the caller. Once a
    // script defines the global, the same call finds it by name.
    EXPECT_EQ(m_engine->executeGlobalFunction("KV_GO_TO_BACKGROUND"), 0);
    EXPECT_TRUE(m_log.contains("[LUA ERROR] no global function named 'KV_GO_TO_BACKGROUND'"));
    ASSERT_EQ(run("calls = 0 function KV_GO_TO_BACKGROUND() calls = calls + 1 end"), "");
    m_engine->executeGlobalFunction("KV_GO_TO_BACKGROUND");
    EXPECT_EQ(eval("calls"), "1");
}

TEST_F(LuaStackTest, PrintGoesToStandardOutput)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(m_engine->executeString("print('score', 21, nil)"), 0);
    // Pushes out what C stdio still buffers before the captured text is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "score\t21\tnil\n");
}

// Gives the engine two script roots in a temporary folder, with "downloaded" ahead of "packaged".
// The search paths belong to the shared file utilities, so the previous ones are saved and put
// back.
class ScriptFileTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        std::filesystem::create_directories(m_dir / "downloaded");
        std::filesystem::create_directories(m_dir / "packaged" / "game");
        auto* files = engine::FileUtils::getInstance();
        m_savedPaths = files->getSearchPaths();
        // The order matters: a file in the first folder hides one of the same name in the second.
        files->setSearchPaths({ (m_dir / "downloaded").string(), (m_dir / "packaged").string() });
    }
    void TearDown() override
    {
        engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
        ScriptTest::TearDown();
    }
    // Takes a path that starts with one of the two roots. The stream does not create folders, so
    // the parent must be among those made in SetUp.
    void write(const std::filesystem::path& relative, const std::string& text)
    {
        std::ofstream(m_dir / relative) << text;
    }

    testsupport::TempFolder m_folder { "courtside-lua" };
    // Initialised from m_folder, so it must stay declared after it.
    const std::filesystem::path m_dir = m_folder.path();
    std::vector<std::string> m_savedPaths;
};

// Both roots have a main.lua and the downloaded one runs. Its require turns the dot in
// 'game.rules' into a folder separator and finds the module in the packaged root, so each file is
// looked up through all the paths, not beside the script that asks for it.
TEST_F(ScriptFileTest, ScriptsAndModulesResolveThroughTheSearchPaths)
{
    write("packaged/main.lua", "from = 'packaged'");
    write("downloaded/main.lua", "local m = require('game.rules') from = 'downloaded ' .. m.name");
    write("packaged/game/rules.lua", "return { name = 'rules' }");
    EXPECT_EQ(m_engine->executeScriptFile("main.lua"), 0);
    EXPECT_EQ(eval("from"), "downloaded rules");
}

// A missing file, a syntax error and a runtime error each return 1 and leave their own log entry.
// None may leave its message on the Lua stack.
TEST_F(ScriptFileTest, FailuresAreLogged)
{
    write("packaged/broken.lua", "local x = ");
    write("packaged/throws.lua", "error('at start')");
    EXPECT_EQ(m_engine->executeScriptFile("missing.lua"), 1);
    EXPECT_TRUE(m_log.contains("[LUA ERROR] cannot open script file 'missing.lua'"));
    EXPECT_EQ(m_engine->executeScriptFile("broken.lua"), 1);
    EXPECT_TRUE(m_log.containsSubstring("broken.lua:1: unexpected symbol near '<eof>'"));
    EXPECT_EQ(m_engine->executeScriptFile("throws.lua"), 1);
    EXPECT_TRUE(m_log.containsSubstring("throws.lua:1: at start"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaEngineLifetime, DeletingAnEngineWhoseStateWasClosedDoesNotCloseItAgain)
{
    auto* engine = new engine::LuaEngine();
    // Closes the raw state behind the engine's back. The engine's stack must notice and drop its
    // pointer, since both the calls below and the destructor depend on finding null.
    lua_close(engine->getLuaStack()->getLuaState());
    EXPECT_EQ(engine->getLuaStack()->getLuaState(), nullptr);
    // Calls on the closed engine do nothing.
    EXPECT_EQ(engine->executeString("x = 1"), 1);
    engine->getLuaStack()->pushInt(1);
    delete engine; // a second lua_close would be a double free under the sanitizers
}

TEST(ScriptEngineManagerTest, InstallingAnEngineDeletesThePreviousOne)
{
    auto& manager = engine::ScriptEngineManager::instance();
    // Creates the engine on the first call and returns the same one until it is deleted.
    auto* first = engine::LuaEngine::defaultEngine();
    EXPECT_EQ(engine::LuaEngine::defaultEngine(), first);
    manager.setScriptEngine(first);
    EXPECT_EQ(engine::currentScriptType(), engine::ScriptType::Lua);
    // Replacing normally deletes the old engine. Doing so here would leave the manager holding a
    // deleted one.
    manager.setScriptEngine(first); // the same engine again: kept
    EXPECT_EQ(manager.getScriptEngine(), first);
    manager.removeScriptEngine();
    EXPECT_EQ(manager.getScriptEngine(), nullptr);
    EXPECT_EQ(engine::currentScriptType(), engine::ScriptType::None);
    // The default engine was deleted with it: a new one comes next.
    auto* second = engine::LuaEngine::defaultEngine();
    manager.setScriptEngine(second);
    EXPECT_EQ(engine::LuaEngine::current(), second);
    manager.removeScriptEngine();
}

} // namespace
