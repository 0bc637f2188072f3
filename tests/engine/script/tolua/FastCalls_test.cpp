/*
 * Drives engine methods bound as Lua wrappers and checks that they act exactly like the classic C
 * bindings they fall back to. The work is mostly done by Lua chunks run in the fixture's state L:
 * they collect mismatches as text, so an empty string means agreement. Further tests replace
 * methods from script, inspect the recorded traces, and use an object released on a second thread.
 * One test builds its own state, because the JIT mode has to be set before the classes are
 * registered; another installs a hand-made fast call and expects the process to die.
 */
#include "engine/script/ScriptTestFixture.h"

#include "engine/scene/Node.h"
#include "engine/script/lua/FastCallGuard.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/script/tolua/EngineBindings.h"
#include "engine/script/tolua/ToluaExt.h"

#include <luajit.h>

#include <thread>

namespace {

using FastCalls = ScriptTest;

// The methods with fast calls, each called through its class table's function (the
// wrapper) and through the binding the wrapper falls back to, on twin objects, for
// every argument list and every kind of self below: the results, the error texts and
// what the objects read afterwards must agree. The wrapper's call repeats until it runs
// compiled; the whole runs once with the JIT on and once with it off.
constexpr char kCompareAll[] = R"lua(
local nan = 0 / 0
local function bindingOf(f)
    for i = 1, 64 do
        local name, value = debug.getupvalue(f, i)
        if name == nil then break end
        if name == "binding" then return value end
    end
    error("no binding behind a fast call")
end
local getterArgs = { { n = 0 }, { n = 1, 1 }, { n = 1, nil }, { n = 1, "x" } }
local numberArgs = {
    { n = 1, 3.5 }, { n = 1, -2 }, { n = 1, "3.5" }, { n = 1, " 0x10 " }, { n = 1, "x" },
    { n = 1, true }, { n = 1, nil }, { n = 0 }, { n = 2, 1, 2 }, { n = 2, 1, nil }, { n = 1, nan },
    { n = 1, 1e300 }, { n = 1, -1e300 }, { n = 1, math.huge }, { n = 1, 2 ^ 31 }, { n = 1, {} },
    { n = 1, Point(1, 2) },
}
local booleanArgs = {
    { n = 1, true }, { n = 1, false }, { n = 1, nil }, { n = 1, 1 }, { n = 1, "true" }, { n = 0 },
    { n = 2, true, 1 },
}
local positionArgs = {
    { n = 2, 1.5, 2.5 }, { n = 2, "1", 2 }, { n = 2, 1, "2" }, { n = 2, 1, "y" }, { n = 1, 1 },
    { n = 3, 1, 2, 3 }, { n = 2, nil, 2 }, { n = 2, 1, nil }, { n = 1, Point(3, 4) },
    { n = 2, Point(3, 4), 1 }, { n = 0 }, { n = 2, nan, 1e300 }, { n = 2, -math.huge, 2 ^ 40 },
    { n = 2, true, 1 },
}
local methods = {
    { Node, "getPositionX", getterArgs }, { Node, "getPositionY", getterArgs },
    { Node, "getScale", getterArgs }, { Node, "getScaleX", getterArgs }, { Node, "getScaleY", getterArgs },
    { Node, "getRotation", getterArgs }, { Node, "getTag", getterArgs }, { Node, "getZOrder", getterArgs },
    { Node, "isVisible", getterArgs }, { Node, "getOpacity", getterArgs },
    { Node, "getChildrenCount", getterArgs }, { Node, "isRunning", getterArgs },
    { Node, "isIgnoreAnchorPointForPosition", getterArgs },
    { Sprite, "isFlipX", getterArgs }, { Sprite, "isFlipY", getterArgs },
    { Node, "setPositionX", numberArgs }, { Node, "setPositionY", numberArgs },
    { Node, "setScale", numberArgs }, { Node, "setScaleX", numberArgs }, { Node, "setScaleY", numberArgs },
    { Node, "setRotation", numberArgs }, { Node, "setTag", numberArgs }, { Node, "setZOrder", numberArgs },
    { Node, "ignoreAnchorPointForPosition", booleanArgs }, { Node, "setVisible", booleanArgs },
    { Node, "setPosition", positionArgs },
}
local function dead()
    local node = Node:new()
    node:release()
    return node
end
local selves = {
    node = function() return Node:create() end,
    sprite = function() return Sprite:create() end, -- a derived class
    menu = function() return Menu:create() end, -- a class the gate declines
    dead = dead,
    point = function() return Point(1, 2) end, -- another class
    table = function() return {} end,
    number = function() return 5 end,
    none = function() return nil end,
}
local readers = {
    "getPositionX", "getPositionY", "getScaleX", "getScaleY", "getRotation", "getTag", "getZOrder",
    "isVisible", "isIgnoreAnchorPointForPosition",
}
local function state(object)
    local parts = {}
    for i, name in ipairs(readers) do
        local ok, value = pcall(bindingOf(Node[name]), object)
        parts[i] = tostring(ok) .. ":" .. tostring(value)
    end
    return table.concat(parts, " ")
end
local function show(...)
    local parts = { n = select("#", ...) }
    for i = 1, parts.n do
        local value = select(i, ...)
        parts[i] = type(value) .. ":" .. tostring(value)
    end
    return parts.n .. " " .. table.concat(parts, " | ")
end
-- Calls f(s, <n arguments>) 80 times in a loop that compiles (no unpack, no varargs),
-- then once more for the whole result list.
local loops = {}
local function repeated(n)
    if not loops[n] then
        local names = {}
        for i = 1, n do names[i] = ", a" .. i end
        local list = table.concat(names)
        loops[n] = loadstring("local pcall = pcall return function(f, s" .. list .. ")"
            .. " local ok, r for _ = 1, 80 do ok, r = pcall(f, s" .. list .. ") end"
            .. " return ok, r end")()
    end
    return loops[n]
end
local failures = {}
local selfNames = {}
for name in pairs(selves) do selfNames[#selfNames + 1] = name end
table.sort(selfNames)
for _, method in ipairs(methods) do
    local class, name, argLists = method[1], method[2], method[3]
    local fast = rawget(class, name)
    assert(debug.getinfo(fast, "S").what == "Lua", name .. " has no fast call")
    local binding = bindingOf(fast)
    for _, selfName in ipairs(selfNames) do
        for _, args in ipairs(argLists) do
            local a, b = selves[selfName](), selves[selfName]()
            local compiled = show(repeated(args.n)(fast, a, unpack(args, 1, args.n)))
            local viaFast = show(pcall(fast, a, unpack(args, 1, args.n)))
            local viaBinding = show(pcall(binding, b, unpack(args, 1, args.n)))
            local label = name .. " on " .. selfName .. " with " .. show(unpack(args, 1, args.n))
            local ok, first = pcall(binding, b, unpack(args, 1, args.n))
            if compiled ~= show(ok, first) then
                failures[#failures + 1] = label .. ": in a loop " .. compiled .. " ~= " .. show(ok, first)
            elseif viaFast ~= viaBinding then
                failures[#failures + 1] = label .. ": " .. viaFast .. " ~= " .. viaBinding
            elseif state(a) ~= state(b) then
                failures[#failures + 1] = label .. ": state " .. state(a) .. " ~= " .. state(b)
            end
        end
    end
end
return table.concat(failures, "\n")
)lua";

// Runs a chunk and hands back its single result as text, leaving the Lua stack as it found it. A
// load or runtime failure comes back as "error: " plus the message, so a test that expects ""
// fails and prints the cause.
std::string evalChunk(lua_State* L, const char* chunk)
{
    // The call only happens when loading succeeded. Either failure leaves one message on the stack
    // in place of the function, so one pop is enough for both.
    if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        // Copied into a std::string before the pop, because the pointer from lua_tostring is only
        // sure to stay valid while the value is on the stack.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + error;
    }
    // lua_isstring also accepts numbers, which lua_tostring converts. Any other result, nil
    // included, reads as "", so a chunk has to return its problems as a string for them to be
    // seen.
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return result;
}

TEST_F(FastCalls, AgreeWithTheBindingsOnEveryArgumentAndSelfCompiledAndInterpreted)
{
    // Twin a gets 81 calls (80 in the generated loop, then one for the full result list) and twin
    // b only 2, yet their states can be compared: every call repeats the same arguments, and
    // setting a value again changes nothing. A method added to the chunk's list must keep that
    // property; one that accumulates would differ between the twins. The loop keeps only the
    // status and the first result, hence the separate call that compares the whole list.
    EXPECT_EQ(evalChunk(L, kCompareAll), "");
    // Switching the compiler off does not discard traces that already exist, so the flush is
    // needed for the second pass to be truly interpreted.
    ASSERT_EQ(run("jit.off() jit.flush()"), "");
    EXPECT_EQ(evalChunk(L, kCompareAll), "");
    // The comparison above uses EXPECT, so a mismatch there still lets this line turn the compiler
    // on again.
    ASSERT_EQ(run("jit.on()"), "");
}

// The method form stays tolua++'s lookup: an object's own field shadows the method, a
// script's method in a class table wins over the inherited one and goes again when it is
// removed, and a replaced method is the one called, in loops long enough to compile.
TEST_F(FastCalls, MethodLookupsStayTheScriptsToChange)
{
    // Each loop runs 200 times, past LuaJIT's default hot-loop threshold of 56, and returns its
    // last result, so a compiled iteration is what gets checked. With the replaced setTag, i = 200
    // stores 400 and calls reaches 200; once the original is back, the same loop stores 200 and
    // calls stays at 200, which shows the replacement is no longer reached.
    ASSERT_EQ(run(R"lua(
        local function loop(f)
            local last
            for i = 1, 200 do last = f(i) end
            return last
        end
        local n, other, sprite = Node:create(), Node:create(), Sprite:create()
        n:setTag(4) other:setTag(5)
        n.getTag = function() return "own" end
        assert(loop(function() return n:getTag() end) == "own")
        assert(loop(function() return other:getTag() end) == 5)
        function Sprite:getPositionX() return "sprite's" end
        assert(loop(function() return sprite:getPositionX() end) == "sprite's")
        assert(loop(function() return other:getPositionX() end) == 0)
        Sprite.getPositionX = nil
        assert(loop(function(i) sprite:setPositionX(i) return sprite:getPositionX() end) == 200)
        local fast, calls = Node.setTag, 0
        Node.setTag = function(self, tag) calls = calls + 1 fast(self, tag * 2) end
        loop(function(i) other:setTag(i) end)
        assert(calls == 200 and other:getTag() == 400)
        Node.setTag = fast
        loop(function(i) other:setTag(i) end)
        assert(calls == 200 and other:getTag() == 200)
        local cast = tolua.cast(sprite, "Node")
        assert(loop(function(i) cast:setPosition(i, -i) return cast:getPositionY() end) == -200)
    )lua"),
        "");
}

// Each loop compiles to one trace that loops, and no trace stitches around a C function
// (what a classic binding costs).
TEST_F(FastCalls, BoundCallLoopsCompileWithoutStitching)
{
    // Drops existing traces so that the loops below have to be recorded afresh.
    ASSERT_EQ(run("jit.flush()"), "");
    // The trace callback gathers the number of each finished trace and the reason of each abort
    // while a loop runs. The link type then tells how a trace ends: "loop" closes on itself,
    // "stitch" was cut at a C call. Side traces may link elsewhere, so one looping trace per loop
    // is enough, but a single stitch or abort is reported.
    EXPECT_EQ(evalChunk(L, R"lua(
        local util = require("jit.util")
        local node, sprite = Node:create(), Sprite:create()
        local loops = {
            function() for i = 1, 500 do local x = node:getPositionX() end end,
            function() for i = 1, 500 do node:setPosition(i, 2) end end,
            function() for i = 1, 500 do sprite:setPosition(i, sprite:getPositionY() + 1) end end,
            function() for i = 1, 500 do node:setTag(node:getTag() + 1) end end,
        }
        local problems = {}
        for index, loop in ipairs(loops) do
            local traces, aborts = {}, {}
            jit.attach(function(what, tr, func, pc, otr, reason)
                if what == "stop" then traces[#traces + 1] = tr end
                if what == "abort" then aborts[#aborts + 1] = tostring(reason) end
            end, "trace")
            loop()
            jit.attach(function() end)
            local looping = false
            for _, tr in ipairs(traces) do
                local link = util.traceinfo(tr).linktype
                if link == "stitch" then problems[#problems + 1] = "loop " .. index .. " stitches" end
                looping = looping or link == "loop"
            end
            if not looping then problems[#problems + 1] = "loop " .. index .. " has no looping trace" end
            if #aborts > 0 then problems[#problems + 1] = "loop " .. index .. " aborts: " .. table.concat(aborts, ", ") end
        end
        return table.concat(problems, "; ")
    )lua"),
        "");
}

// An object that died on another thread is invalidated before the fast call would read
// it: the queued death sends the call to the binding, which processes it first.
TEST_F(FastCalls, AnObjectThatDiedOnAnotherThreadIsInvalidSelf)
{
    auto* node = new engine::Node();
    // The pushed object is popped into the global n, so the separate chunks below all work on the
    // same Lua value.
    m_engine->getLuaStack()->pushObject(node, "Node");
    lua_setglobal(L, "n");
    // Shows the calls working while the object lives: the last i is 200 and is read back. The
    // errors further down can then only come from its death.
    ASSERT_EQ(run("for i = 1, 200 do n:setTag(i) end assert(n:getTag() == 200)"), "");
    std::thread worker([node] { node->release(); });
    // Joining first makes sure the release has finished before Lua touches n again. Without it the
    // result would depend on timing, and destroying a joinable std::thread ends the process.
    worker.join();
    EXPECT_EQ(run("n:getTag()"), "invalid 'self' in function 'getTag'");
    // The getTag call has already dealt with the queued death, so this checks that the object
    // stays invalid afterwards, here for a setter that would write to it.
    EXPECT_EQ(run("n:setPosition(1, 2)"), "invalid 'self' in function 'setPosition'");
}

// Without the JIT when the classes are registered, the bindings stay as they are: an
// interpreted FFI call would cost more than the classic one.
TEST(FastCallsInstall, AStateWithoutTheJitKeepsTheBindings)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Index 0 with the engine mode addresses the JIT as a whole. This has to come before
    // registerEngineBindings, since the state of the JIT at registration decides whether wrappers
    // are installed.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    tolua_open(L);
    engine::LuaObjectRegistry::open(L);
    engine::registerEngineBindings(L);
    // The what field is "C" for a C function and "Lua" for a wrapper, so it tells which of the two
    // the class table holds.
    ASSERT_EQ(luaL_dostring(L, "return debug.getinfo(Node.getPositionX, 'S').what"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "C");
    lua_close(L);
}

#ifndef NDEBUG
// A shim that reaches Lua, installed as a fast call: the debug guard stops the process
// at the door, before the state is touched.
int reenteringBinding(lua_State* /*L*/)
{
    // Does nothing on purpose: if the wrapper fell back to this binding, Lua would not be entered,
    // the process would survive and the death test would fail.
    return 0;
}

int reenteringShim(void* /*object*/) noexcept
{
    // Has to be constructed before the call into Lua, as it covers only the rest of this scope.
    engine::FastCallGuard guard;
    engine::LuaEngine::current()->executeString("x = 1");
    return 1;
}

TEST_F(FastCalls, TheGuardStopsAShimThatEntersLua)
{
    // In this style the child process starts the test binary again and runs the test from its
    // beginning, instead of carrying on from a bare fork, which is unreliable once other threads
    // exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Puts the C function into the Node class table first, so that the fast call is installed over
    // a classic binding, as with the engine's own methods. lua_setfield pops the function and
    // lua_pop the table, which leaves the stack balanced.
    luaL_getmetatable(L, "Node");
    lua_pushcfunction(L, reenteringBinding);
    lua_setfield(L, -2, "reenter");
    lua_pop(L, 1);
    const ToluaextFastCall call[] = {
        { "Node", "reenter", "Node", reenteringBinding, toluaext_shim_address(reenteringShim), "", 'v' },
    };
    toluaext_install_fast_calls(L, call, 1);
    // Confirms that the wrapper replaced the C function. Otherwise the loop below would call the
    // harmless binding and the missing death would point at the guard instead of the install.
    ASSERT_EQ(eval("debug.getinfo(Node.reenter, 'S').what"), "Lua");
    // The statement runs in a child process, so this process and its Lua state survive. The text
    // is matched against what the child wrote to stderr, so dying for another reason does not
    // pass.
    EXPECT_DEATH(run("local n = Node:create() for i = 1, 200 do n:reenter() end"),
        "the Lua stack entered Lua during a fast bound call");
}
#endif

} // namespace
