// Cost of calling a native method from Lua: a generated tolua++ binding (argument checks,
// overload dispatch, tolua++'s method lookup through the class metatables) against
// plain lua_CFunctions doing the same work. Bound* calls go through the fast calls where
// the method has one (ToluaExt.h); Classic* call the binding behind it, found under
// another name in the class table, so the two paths compare in one run. Each benchmark
// iteration runs a Lua loop of kCalls calls; "ns_per_call" is per call, loop overhead
// included (see EmptyLoop).
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Node.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/tolua/ToluaExt.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace {

constexpr int kCalls = 1000;

engine::Node* checkNode(lua_State* L)
{
    return *static_cast<engine::Node**>(lua_touserdata(L, 1));
}

int plainGetX(lua_State* L)
{
    lua_pushnumber(L, checkNode(L)->getPositionX());
    return 1;
}

// The generated getter's checks alone, without tolua++'s method lookup: tolua++'s own
// type check, and the cached one the generated code uses.
int checkedGetX(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "const Node", 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'checkedGetX'.", &error);
        return 0;
    }
    auto* node = static_cast<engine::Node*>(tolua_tousertype(L, 1, nullptr));
    lua_pushnumber(L, node->getPositionX());
    return 1;
}

int cachedCheckedGetX(lua_State* L)
{
    tolua_Error error;
    if (!toluaext_isusertype(L, 1, "const Node", 0, &error) || !tolua_isnoobj(L, 2, &error)) {
        tolua_error(L, "#ferror in function 'checkedGetX'.", &error);
        return 0;
    }
    auto* node = static_cast<engine::Node*>(tolua_tousertype(L, 1, nullptr));
    lua_pushnumber(L, node->getPositionX());
    return 1;
}

int plainSetPosition(lua_State* L)
{
    checkNode(L)->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

// One Lua engine with a node in three shapes: the bound userdata (`node`), a userdata
// whose metatable's __index is a plain table of plain C functions (`plain`), and the
// plain functions as globals.
class Fixture {
public:
    Fixture()
    {
        m_engine = new engine::LuaEngine();
        engine::ScriptEngineManager::instance().setScriptEngine(m_engine);
        L = m_engine->getLuaStack()->getLuaState();
        m_node = engine::Node::create();
        m_node->retain();
        m_engine->getLuaStack()->pushObject(m_node, "Node");
        lua_setglobal(L, "node");

        *static_cast<engine::Node**>(lua_newuserdata(L, sizeof(engine::Node*))) = m_node;
        lua_newtable(L);
        lua_newtable(L);
        lua_pushcfunction(L, plainGetX);
        lua_setfield(L, -2, "getPositionX");
        lua_pushcfunction(L, plainSetPosition);
        lua_setfield(L, -2, "setPosition");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "plain");

        lua_register(L, "getX", plainGetX);
        lua_register(L, "checkedGetX", checkedGetX);
        lua_register(L, "cachedCheckedGetX", cachedCheckedGetX);
        // A plain function as a method of the bound class: tolua++'s lookup alone.
        luaL_getmetatable(L, "Node");
        lua_pushstring(L, "plainGetX");
        lua_pushcfunction(L, plainGetX);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_register(L, "setPosition", plainSetPosition);
        // The classic bindings behind the fast calls, and kCalls nodes for loops over
        // many objects (as a game moves its sprites), half of them sprites.
        std::string setup = R"lua(
            local function binding(f)
                for i = 1, 64 do
                    local name, value = debug.getupvalue(f, i)
                    if name == "binding" then return value end
                    if name == nil then break end
                end
                return f
            end
            rawset(Node, "classicGetPositionX", binding(rawget(Node, "getPositionX")))
            rawset(Node, "classicSetPosition", binding(rawget(Node, "setPosition")))
            nodes = {}
            for i = 1, )lua"
            + std::to_string(kCalls) + R"lua( do
                local node = i % 2 == 0 and Sprite:create() or Node:create()
                node:retain()
                nodes[i] = node
            end
        )lua";
        luaL_dostring(L, setup.c_str());
    }
    ~Fixture()
    {
        luaL_dostring(L, "for _, node in ipairs(nodes) do node:release() end");
        engine::ScriptEngineManager::instance().removeScriptEngine();
        m_node->release();
        engine::PoolManager::instance().currentPool().clear();
    }

    // Compiles `function(n) for i = 1, n do <body> end end` and returns its registry ref.
    int loop(const std::string& body)
    {
        std::string code = "return function(n) for i = 1, n do " + body + " end end";
        luaL_loadstring(L, code.c_str());
        lua_call(L, 0, 1);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void run(int ref)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, kCalls);
        lua_call(L, 1, 0);
    }

    lua_State* L = nullptr;

private:
    engine::LuaEngine* m_engine = nullptr;
    engine::Node* m_node = nullptr;
};

void runLoop(benchmark::State& state, const char* body)
{
    Fixture fixture;
    int ref = fixture.loop(body);
    for (auto _ : state)
        fixture.run(ref);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EmptyLoop(benchmark::State& state)
{
    runLoop(state, "local x = i");
}
void BoundGetter(benchmark::State& state)
{
    runLoop(state, "local x = node:getPositionX()");
}
void PlainMethodGetter(benchmark::State& state)
{
    runLoop(state, "local x = plain:getPositionX()");
}
void PlainFunctionGetter(benchmark::State& state)
{
    runLoop(state, "local x = getX(plain)");
}
void BoundLookupPlainGetter(benchmark::State& state)
{
    runLoop(state, "local x = node:plainGetX()");
}
void ToluaCheckedFunctionGetter(benchmark::State& state)
{
    runLoop(state, "local x = checkedGetX(node)");
}
void CachedCheckedFunctionGetter(benchmark::State& state)
{
    runLoop(state, "local x = cachedCheckedGetX(node)");
}
void BoundSetter(benchmark::State& state)
{
    runLoop(state, "node:setPosition(i, 2)");
}
void ClassicBoundGetter(benchmark::State& state)
{
    runLoop(state, "local x = node:classicGetPositionX()");
}
void ClassicBoundSetter(benchmark::State& state)
{
    runLoop(state, "node:classicSetPosition(i, 2)");
}
void BoundSetterManyObjects(benchmark::State& state)
{
    runLoop(state, "nodes[i]:setPosition(i, 2)");
}
void ClassicBoundSetterManyObjects(benchmark::State& state)
{
    runLoop(state, "nodes[i]:classicSetPosition(i, 2)");
}
void BoundGetterManyObjects(benchmark::State& state)
{
    runLoop(state, "local x = nodes[i]:getPositionX()");
}
void PlainMethodSetter(benchmark::State& state)
{
    runLoop(state, "plain:setPosition(i, 2)");
}
void PlainFunctionSetter(benchmark::State& state)
{
    runLoop(state, "setPosition(plain, i, 2)");
}

BENCHMARK(EmptyLoop);
BENCHMARK(BoundGetter);
BENCHMARK(PlainMethodGetter);
BENCHMARK(PlainFunctionGetter);
BENCHMARK(BoundLookupPlainGetter);
BENCHMARK(ToluaCheckedFunctionGetter);
BENCHMARK(CachedCheckedFunctionGetter);
BENCHMARK(BoundSetter);
BENCHMARK(ClassicBoundGetter);
BENCHMARK(ClassicBoundSetter);
BENCHMARK(BoundGetterManyObjects);
BENCHMARK(BoundSetterManyObjects);
BENCHMARK(ClassicBoundSetterManyObjects);
BENCHMARK(PlainMethodSetter);
BENCHMARK(PlainFunctionSetter);

} // namespace
