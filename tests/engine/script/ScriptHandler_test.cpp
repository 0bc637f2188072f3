/*
 * Exercises the C++ holder of a Lua callback id: how it owns and releases the id, how arguments go
 * into Lua and how results come back. The tests compile a Lua snippet into a function, register
 * it, hand the id to a handler and then watch three things: the registry's count, the handler's
 * results and the Lua stack height. Ownership is proved by comparing the count with a base taken
 * beforehand, so each base must be read before its handlers are made. The last test stands apart
 * from Lua and checks a scoped retain on a plain node.
 */
#include "ScriptTestFixture.h"

#include "engine/base/Array.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/script/ScriptHandler.h"

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

class ScriptHandlerTest : public ScriptTest {
protected:
    // Runs the snippet as a chunk and registers the one value it returns, so the code must read
    // "return function ...". The reference is taken while the function is still on the stack, and
    // the pop then leaves the stack as it was. The caller gets an id that stays counted until
    // something releases it.
    int handlerFrom(const char* code)
    {
        luaL_loadstring(L, code);
        lua_pcall(L, 0, 1, 0);
        int id = engine::LuaHandlerRegistry::reference(L, -1);
        lua_pop(L, 1);
        return id;
    }
    // Reads L at each call, so once a test points L at a new state this counts there.
    int count() { return engine::LuaHandlerRegistry::count(L); }
};

TEST_F(ScriptHandlerTest, AdoptingReplacingResettingAndDestroyingReleaseTheId)
{
    const int base = count();
    {
        engine::ScriptHandler handler(handlerFrom("return function() return 1 end"));
        EXPECT_EQ(count(), base + 1);
        EXPECT_TRUE(handler);
        const int first = handler.id();
        // The argument is evaluated first, so both functions are registered for a moment: the
        // count goes to base + 2, then back to base + 1 when set lets go of the old id.
        handler.set(handlerFrom("return function() return 2 end"));
        EXPECT_EQ(count(), base + 1); // the first one went
        EXPECT_NE(handler.id(), first);
        EXPECT_EQ(handler.call(), 2);

        engine::ScriptHandler moved(std::move(handler));
        EXPECT_FALSE(handler);
        EXPECT_EQ(moved.call(), 2);
        engine::ScriptHandler other(handlerFrom("return function() return 3 end"));
        EXPECT_EQ(count(), base + 2);
        other = std::move(moved); // other's own id is released
        EXPECT_EQ(count(), base + 1);
        EXPECT_EQ(other.call(), 2);

        other.reset();
        EXPECT_EQ(count(), base);
        EXPECT_FALSE(other);
        EXPECT_EQ(other.id(), 0);
        EXPECT_EQ(other.call(), 0);

        other.set(handlerFrom("return function() end"));
        EXPECT_EQ(count(), base + 1);
        // Zero is the empty id, so setting it releases the held one just as reset does.
        other.set(0);
        EXPECT_EQ(count(), base);
        // Filled again so that the destructor has an id to release at the closing brace; left
        // empty, the final count would prove nothing.
        other.set(handlerFrom("return function() end"));
    }
    EXPECT_EQ(count(), base); // destroyed
}

TEST_F(ScriptHandlerTest, DestroyedOnAWorkerThreadTheIdIsReleasedOnTheMainThread)
{
    const int base = count();
    auto handler = std::make_unique<engine::ScriptHandler>(handlerFrom("return function() end"));
    ASSERT_EQ(count(), base + 1);
    // The closure owns the handler, and resetting it there runs the destructor on the worker. The
    // lambda is mutable because reset changes the captured pointer.
    std::thread worker([owned = std::move(handler)]() mutable { owned.reset(); });
    worker.join();
    EXPECT_EQ(count(), base + 1); // the worker did not touch Lua
    // Carries out the release the worker left queued; until this runs the count stays at base + 1.
    engine::LuaObjectRegistry::processPending();
    EXPECT_EQ(count(), base);
}

TEST_F(ScriptHandlerTest, AHandlerKeptAcrossARestartIsSilentlyEmpty)
{
    ASSERT_EQ(run("calls = 0"), "");
    engine::ScriptHandler kept(handlerFrom("return function() calls = calls + 1 return 1 end"));
    ASSERT_EQ(kept.call(), 1);

    // Installing a second engine is the restart. The fixture's engine pointer and L still refer to
    // the first one, so both are fetched again before any further use.
    engine::ScriptEngineManager::instance().setScriptEngine(new engine::LuaEngine());
    m_engine = static_cast<engine::LuaEngine*>(engine::ScriptEngineManager::instance().getScriptEngine());
    L = m_engine->getLuaStack()->getLuaState();
    // The new state has its own globals, so the counter is defined afresh; a call that got through
    // would make it 1.
    ASSERT_EQ(run("calls = 0"), "");
    const int base = count();
    m_log.clear();

    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.id(), 0);
    EXPECT_EQ(kept.call(1, "x"), 0);
    EXPECT_FALSE(kept.callBool());
    EXPECT_EQ(kept.callForObject<engine::Node>("Node"), nullptr);
    EXPECT_EQ(eval("calls"), "0");
    EXPECT_EQ(lua_gettop(L), 0);
    // The id came from the earlier state, so dropping it must not take an entry out of the new
    // registry.
    kept.reset();
    EXPECT_EQ(count(), base);
    // The message is evaluated only on failure, so front() is never asked of an empty list.
    EXPECT_TRUE(m_log.lines().empty()) << m_log.lines().front();
}

TEST_F(ScriptHandlerTest, TypedArgumentsReachLuaWithTheirTypes)
{
    // Writes each argument as type=value into the global seen. select('#') also counts the
    // trailing nil, which a table length could miss, and a node prints as a fixed word because its
    // tostring text varies.
    engine::ScriptHandler handler(handlerFrom(R"(return function(...)
        local parts = {}
        for i = 1, select('#', ...) do
            local v = select(i, ...)
            local t = type(v)
            if t == 'userdata' then t = tolua.type(v) end
            parts[#parts + 1] = t .. '=' .. (t == 'Node' and 'node' or tostring(v))
        end
        seen = table.concat(parts, ' ')
    end)"));
    auto* node = engine::Node::create();
    const std::string text = "str";
    handler.call(7, -8L, 9u, std::size_t { 10 }, 1.5f, 2.25, true, false, "lit", text,
        std::string_view("view"), engine::scriptObject(node, "Node"), nullptr);
    EXPECT_EQ(eval("seen"),
        "number=7 number=-8 number=9 number=10 number=1.5 number=2.25 boolean=true "
        "boolean=false string=lit string=str string=view Node=node nil=nil");
    // The same object gives the same userdata as a binding push.
    handler.set(handlerFrom("return function(a, b) same = rawequal(a, b) end"));
    handler.call(engine::scriptObject(node, "Node"), engine::ScriptObject(node, "Node"));
    EXPECT_EQ(eval("same"), "true");
}

TEST_F(ScriptHandlerTest, ResultsCountAsIntsAndBools)
{
    struct Case {
        const char* function;
        int asInt;
        bool asBool;
    };
    // Numbers are truncated for the int, so 7.9 gives 7. Truth differs from Lua's own: 0 and 'yes'
    // both count as false here. The product row shows the arguments arriving, 3 * 4 = 12, and an
    // error yields the same as no result.
    const Case cases[] = {
        { "return function() return 3 end", 3, true },
        { "return function() return 7.9 end", 7, true },
        { "return function() return -2 end", -2, true },
        { "return function() return 0 end", 0, false },
        { "return function() return true end", 1, true },
        { "return function() return false end", 0, false },
        { "return function() end", 0, false },
        { "return function() return 'yes' end", 0, false },
        { "return function(a, b) return a * b end", 12, true },
        { "return function() error('boom') end", 0, false },
    };
    for (const auto& c : cases) {
        engine::ScriptHandler handler(handlerFrom(c.function));
        EXPECT_EQ(handler.call(3, 4), c.asInt) << c.function;
        EXPECT_EQ(handler.callBool(3, 4), c.asBool) << c.function;
        EXPECT_EQ(lua_gettop(L), 0) << c.function;
    }
}

TEST_F(ScriptHandlerTest, CallForObjectAcceptsTheClassAndSubclassesOnly)
{
    auto* node = engine::Node::create();
    auto* layer = engine::Layer::create();
    auto* array = engine::Array::create();
    engine::ScriptHandler handler(handlerFrom("return function(v) return v end"));

    EXPECT_EQ(handler.callForObject<engine::Node>("Node", engine::scriptObject(node, "Node")), node);
    EXPECT_EQ(handler.callForObject<engine::Node>("Node", engine::scriptObject(layer, "Layer")), layer);
    EXPECT_EQ(handler.callForObject<engine::Layer>("Layer", engine::scriptObject(layer, "Layer")), layer);
    EXPECT_EQ(lua_gettop(L), 0);

    struct Refused {
        const char* name;
        engine::Node* result;
        const char* line;
    };
    const int id = handler.id();
    // The calls run while this array is initialised, so every log line exists before the loop
    // looks for it. Each %d is filled with the handler's id later. The last row returns the text
    // "Node" and is still refused, since the value's type decides.
    const Refused refused[] = {
        { "nil", handler.callForObject<engine::Node>("Node", nullptr),
            "[LUA ERROR] handler %d returned nil, not a Node" },
        { "base class", handler.callForObject<engine::Layer>("Layer", engine::scriptObject(node, "Node")),
            "[LUA ERROR] handler %d returned a Node, not a Layer" },
        { "other class", handler.callForObject<engine::Node>("Node", engine::scriptObject(array, "Array")),
            "[LUA ERROR] handler %d returned a Array, not a Node" },
        { "number", handler.callForObject<engine::Node>("Node", 5),
            "[LUA ERROR] handler %d returned a number, not a Node" },
        { "string", handler.callForObject<engine::Node>("Node", "Node"),
            "[LUA ERROR] handler %d returned a string, not a Node" },
    };
    for (const auto& r : refused) {
        EXPECT_EQ(r.result, nullptr) << r.name;
        char line[128];
        std::snprintf(line, sizeof line, r.line, id);
        EXPECT_TRUE(m_log.contains(line)) << r.name << ": " << line;
    }
    EXPECT_EQ(lua_gettop(L), 0);

    // An object destroyed while Lua still holds its userdata is refused too.
    ASSERT_EQ(run("kept = Node:create()"), "");
    lua_getglobal(L, "kept");
    auto* doomed = static_cast<engine::Node*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    // This extra count outlasts the pool's drain, so the release below is the one that destroys
    // the node while the global kept still holds its userdata.
    doomed->retain();
    engine::PoolManager::instance().currentPool().clear();
    doomed->release();
    engine::ScriptHandler getter(handlerFrom("return function() return kept end"));
    EXPECT_EQ(getter.callForObject<engine::Node>("Node"), nullptr);
    EXPECT_TRUE(m_log.containsSubstring("returned a destroyed Node"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptHandlerTest, TheCallersStackIsLeftAsFoundOnEveryPath)
{
    // As inside a binding: values below the call must survive it.
    lua_pushinteger(L, 41);
    lua_pushstring(L, "below");
    // One function returns more values than are wanted, one raises an error, and one returns an
    // object; each could leave something extra above the two values.
    const char* functions[] = {
        "return function(a, b) return a, b, 3 end",
        "return function() error('boom') end",
        "return function() return Node:create() end",
    };
    for (const char* function : functions) {
        engine::ScriptHandler handler(handlerFrom(function));
        handler.call(1, "two");
        EXPECT_EQ(lua_gettop(L), 2) << function;
        handler.callBool();
        EXPECT_EQ(lua_gettop(L), 2) << function;
        handler.callForObject<engine::Node>("Node", 1);
        EXPECT_EQ(lua_gettop(L), 2) << function;
    }
    EXPECT_EQ(lua_tointeger(L, 1), 41);
    EXPECT_STREQ(lua_tostring(L, 2), "below");
    EXPECT_TRUE(m_log.containsSubstring("boom"));
    lua_settop(L, 0);
}

// A new node starts with a count of 1, the guard makes it 2, and leaving the scope brings it back
// to 1. A guard on null does nothing at either end. The final release drops the last count and
// frees the node.
TEST(RetainGuard, KeepsAnObjectAliveForItsScope)
{
    auto* node = new engine::Node();
    {
        engine::RetainGuard guard(node);
        EXPECT_EQ(node->getReferenceCount(), 2u);
        engine::RetainGuard none(nullptr);
    }
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

} // namespace
