#include "ScriptTestFixture.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

namespace {

using GeneratedBinding = ScriptTest;

struct ArgumentErrorCase {
    const char* call;
    const char* expected;
};

TEST_F(GeneratedBinding, ArgumentErrorsCarryTheExactTexts)
{
    const ArgumentErrorCase cases[] = {
        { "g:registerHandler(nil)",
            "error in function 'registerHandler'.\n     argument #2 is 'nil'; 'value' expected.\n" },
        { "g:registerHandler(5)",
            "error in function 'registerHandler'.\n     argument #2 is 'number'; '[not function]' "
            "expected.\n" },
        { "g:registerHandler('text')",
            "error in function 'registerHandler'.\n     argument #2 is 'string'; '[not function]' "
            "expected.\n" },
        { "g:registerHandler(function() end, 1)",
            "error in function 'registerHandler'.\n     argument #3 is 'number'; '[no object]' expected.\n" },
        { "g:setValue()",
            "error in function 'setValue'.\n     argument #2 is '[no object]'; 'number' expected.\n" },
        { "g:getValue(1)",
            "error in function 'getValue'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
        { "g:scaled(nil, 2)", "error in function 'scaled'.\n     argument #2 is 'nil'; 'value' expected.\n" },
        { "g:scaled(Point(1, 2), 2)",
            "error in function 'scaled'.\n     argument #2 is 'Point'; 'const Size' expected.\n" },
        { "Gadget.getValue(Point(1, 2))",
            "error in function 'getValue'.\n     argument #1 is 'Point'; 'const Gadget' expected.\n" },
        { "Gadget.create(1)",
            "error in function 'create'.\n     argument #1 is 'number'; 'Gadget' expected.\n" },
        { "Gadget:create(1)",
            "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
    };
    ASSERT_EQ(run("g = Gadget:create()"), "");
    for (const auto& c : cases)
        EXPECT_EQ(run(c.call), c.expected) << c.call;
}

TEST_F(GeneratedBinding, ANilSelfIsAnInvalidSelf)
{
    ASSERT_EQ(run("g = Gadget:new()"), "");
    // A null pointer under a valid userdata, as an invalidated object leaves it.
    EXPECT_EQ(run("Gadget:destroy(g) g:getValue()"), "invalid 'self' in function 'getValue'");
    // The refused call makes no handler of its function argument.
    int handlers = engine::LuaHandlerRegistry::count(L);
    EXPECT_EQ(run("g:registerHandler(function() end)"), "invalid 'self' in function 'registerHandler'");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), handlers);
}

TEST_F(GeneratedBinding, LastRegisteredOverloadIsTriedFirst)
{
    ASSERT_EQ(run("g = Gadget:create()"), "");
    EXPECT_EQ(run("g:move(2.7)"), "");
    EXPECT_EQ(eval("g:lastMove()"), "int");
    // The int overload takes every number and truncates.
    EXPECT_EQ(eval("g:getX()"), "2");
    EXPECT_EQ(run("g:move(1.5, 2.5)"), "");
    EXPECT_EQ(eval("g:lastMove()"), "float pair");
    EXPECT_EQ(eval("g:getY()"), "2.5");
    // With no match the first registered variant reports the error.
    EXPECT_EQ(run("g:move()"),
        "error in function 'move'.\n     argument #2 is '[no object]'; 'number' expected.\n");
    EXPECT_EQ(run("g:move(1, 2, 3)"),
        "error in function 'move'.\n     argument #4 is 'number'; '[no object]' expected.\n");
}

TEST_F(GeneratedBinding, StringReferenceArgumentsComeBackAfterTheResult)
{
    ASSERT_EQ(run("g = Gadget:create() g:setName('-tail')"), "");
    ASSERT_EQ(run("ok, text = g:appendName('head')"), "");
    EXPECT_EQ(eval("ok"), "true");
    EXPECT_EQ(eval("text"), "head-tail");
}

TEST_F(GeneratedBinding, StringsKeepEmbeddedNulsBothWays)
{
    // In as a const reference, in and back out as a reference, out as a result.
    ASSERT_EQ(run("g = Gadget:create() g:setName('\\0b\\0')"), "");
    ASSERT_EQ(run("ok, text = g:appendName('a\\0')"), "");
    EXPECT_EQ(eval("text == 'a\\0\\0b\\0'"), "true");
    EXPECT_EQ(eval("#text"), "5");
    ASSERT_EQ(run("list = StringList() list:push_back('x\\0y') list:push_back('')"), "");
    EXPECT_EQ(eval("list:at(0) == 'x\\0y'"), "true");
    EXPECT_EQ(eval("list:at(1) == ''"), "true");
}

TEST_F(GeneratedBinding, PulledInPackageFilesJoinTheModule)
{
    EXPECT_EQ(eval("Timer:ticks()"), "60");
}

TEST_F(GeneratedBinding, ValueTypesAreConstructedAndReturnedByValue)
{
    ASSERT_EQ(run("g = Gadget:create() s = g:scaled(Size(2, 3), 1.5)"), "");
    EXPECT_EQ(eval("s.width .. 'x' .. s.height"), "3x4.5");
    EXPECT_EQ(eval("Rect(Point(1, 2), Size(3, 4)):getMaxY()"), "6");
    EXPECT_EQ(eval("Color3B(1, 2, 300).b"), "44"); // bytes wrap as the native type does
    EXPECT_EQ(eval("TextHAlignment.Center"), "1");
}

TEST_F(GeneratedBinding, AHandlerArgumentBecomesAnIdInTheRegistry)
{
    int before = engine::LuaHandlerRegistry::count(L);
    ASSERT_EQ(run("g = Gadget:create() g:registerHandler(function() return 7 end)"), "");
    ASSERT_EQ(engine::LuaHandlerRegistry::count(L), before + 1);
    int id = std::stoi(eval("g:getHandler()"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(m_engine->executeFunctionByHandler(id, 0), 7);
    m_engine->removeScriptHandler(id);
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before);
}

} // namespace

namespace {

TEST_F(GeneratedBinding, TypeChecksStayExactOnceAnswered)
{
    ASSERT_EQ(run("g = Gadget:create() r = Recycled:create(1)"), "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(run("g:getValue() Gadget:create()"), "");
        EXPECT_EQ(run("Gadget.getValue(r)"),
            "error in function 'getValue'.\n     argument #1 is 'Recycled'; 'const Gadget' expected.\n");
        EXPECT_EQ(run("Gadget.create(Recycled)"),
            "error in function 'create'.\n     argument #1 is 'class Recycled'; 'Gadget' expected.\n");
    }
    // A derived object where its base is expected.
    EXPECT_EQ(eval("Array:create():containsObject(g)"), "false");
    ASSERT_EQ(run("Recycled:destroy(r)"), "");
}

// Method lookups are cached per class; what a script changes must still show at once.
TEST_F(GeneratedBinding, MethodLookupsSeeWhatScriptsChange)
{
    ASSERT_EQ(run("s = Sprite:create() t = Sprite:create() s:setPosition(3, 4)"), "");
    struct Case {
        const char* code;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        { "", "s:getPositionX()", "3" },
        // An existing key of a base class replaced (no __newindex), then removed.
        { "Node.getPositionX = function() return 42 end", "s:getPositionX()", "42" },
        { "Node.getPositionX = nil", "s.getPositionX", "nil" },
        // An object's own field comes before its class, and only for that object.
        { "s.getPositionY = function() return 7 end", "s:getPositionY()", "7" },
        { "", "t:getPositionY()", "0" },
        { "s.score = 5", "s.score", "5" },
        // Variables of value types are read every time.
        { "p = Point(1, 2) local x = p.x p.x = 9", "p.x", "9" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.code), "") << c.code;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
        // Twice: the second lookup is the cached one.
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
    }
}

} // namespace

namespace {

// Lookups read an object's peer table from a mirror kept beside tolua++'s own (the
// object's env); every way a peer comes, changes or goes must reach that mirror.
TEST_F(GeneratedBinding, ObjectFieldsFollowEveryWayAPeerChanges)
{
    ASSERT_EQ(run("s = Sprite:create() s:setPosition(3, 4) u = Sprite:create()"), "");
    struct Case {
        const char* code;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        // A peer set, then removed: the class's methods come back.
        { "s:getPositionX() tolua.setpeer(s, { getPositionX = function() return 11 end })",
            "s:getPositionX()", "11" },
        { "tolua.setpeer(s, nil)", "s:getPositionX()", "3" },
        { "", "s.getPositionX == Node.getPositionX", "true" },
        // A field stored (tolua++ makes the peer), then a method call and the field.
        { "u:getPositionY() u.tag = 'first'", "u.tag .. u:getPositionY()", "first0" },
        // Another peer replaces the one the field made.
        { "tolua.setpeer(u, { tag = 'second' })", "u.tag", "second" },
        { "debug.setfenv(u, { tag = 'third' })", "u.tag .. tostring(tolua.getpeer(u).tag)", "thirdthird" },
        { "debug.setfenv(u, debug.getregistry())", "tostring(u.tag) .. tostring(tolua.getpeer(u))",
            "nilnil" },
        // A peer that is itself a script class: its __index before the bound class.
        { "tolua.setpeer(u, setmetatable({}, { __index = { hello = function() return 'hi' end } }))",
            "u:hello() .. u:getPositionX()", "hi0" },
        // Methods of the class stay when the peer lacks them.
        { "", "u.getPositionX == Node.getPositionX", "true" },
        // Class tables and numeric keys take tolua++'s own paths.
        { "", "tostring(Sprite.create ~= Node.create) .. tostring(Node.getPositionX ~= nil)", "truetrue" },
        { "u[1] = 'one'", "tostring(u[2]) .. tostring(s[1])", "nilnil" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.code), "") << c.code;
        // Twice: the second lookup is the cached one.
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
    }
}

TEST_F(GeneratedBinding, LookupsFollowTheObjectsClassAndLife)
{
    struct Case {
        const char* code;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        // Met as its base, given a field, then re-typed as what it is: same userdata, same
        // peer, the derived class's methods.
        { "g = Gizmo:create() g.score = 5 g:getValue()", "tolua.type(g) .. tostring(g.getSpin)",
            "Gadgetnil" },
        { "tolua.cast(g, 'Gizmo')", "tolua.type(g) .. g.score .. g:getSpin() .. g:getValue()", "Gizmo590" },
        // The base's method replaced after it was cached for the derived class (an
        // existing key: no __newindex), then put back.
        { "getValue = Gadget.getValue Gadget.getValue = function() return 77 end", "g:getValue()", "77" },
        { "Gadget.getValue = getValue", "g:getValue()", "0" },
        // A method added to the root class after a miss.
        { "local _ = g.describe Ref.describe = function() return 'ref' end", "g:describe()", "ref" },
        { "Ref.describe = nil", "tostring(g.describe)", "nil" },
        // A dead object keeps its fields and finds its methods; calling one is refused.
        { "d = Gadget:new() d.note = 'kept' d:getValue() Gadget:destroy(d)",
            "d.note .. tostring(d.getValue ~= nil)", "kepttrue" },
        // A new object at a dead one's address starts without its fields.
        { "r = Recycled:create(1) r.note = 'old' Recycled:destroy(r) r2 = Recycled:create(2)",
            "tostring(r2.note) .. r2:getTag() .. r.note", "nil2old" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.code), "") << c.code;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
    }
    EXPECT_EQ(run("d:getValue()"), "invalid 'self' in function 'getValue'");
    ASSERT_EQ(run("Recycled:destroy(r2)"), "");
}

// Scripts extend bound classes: a new key goes into the class table it is written to and
// reaches objects of that class and of classes below it, shadowing a cached method.
TEST_F(GeneratedBinding, ScriptsAddMethodsToBoundClasses)
{
    struct Case {
        const char* code;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        { "g = Gizmo:create() tolua.cast(g, 'Gizmo') g:setValue(4)", "g:getValue()", "4" },
        { "function Gadget:twice() return self:getValue() * 2 end",
            "g:twice() .. tostring(rawget(Gadget, 'twice') ~= nil)", "8true" },
        { "Gizmo.getValue = function() return 77 end", "g:getValue() .. Gadget:create():getValue()", "770" },
        { "Gizmo.getValue = nil", "g:getValue()", "4" },
        { "Sprite.tag = 'sprite'", "Sprite:create().tag .. tostring(Node:create().tag)", "spritenil" },
        { "Recycled[1] = 'one'", "rawget(Recycled, 1)", "one" },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.code), "") << c.code;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
    }
}

// The mirror holds neither the object nor its peer: a peer that refers back to its
// object goes with it.
TEST_F(GeneratedBinding, APeerGoesWithItsObject)
{
    ASSERT_EQ(run("peers = setmetatable({}, { __mode = 'k' })\n"
                  "do local n = Node:create() n.me = n peers[tolua.getpeer(n)] = true end"),
        "");
    ASSERT_EQ(eval("next(peers) ~= nil"), "true");
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(eval("next(peers) == nil"), "true");
}

} // namespace

namespace {

// The conversions read what the checks kept; every value the checks let through must
// arrive as tolua++ would convert it, and every refusal keep its text.
TEST_F(GeneratedBinding, ArgumentsArriveAsTheChecksReadThem)
{
    struct Case {
        const char* code;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        { "g:setValue(0)", "g:getValue()", "0" },
        { "g:setValue('7')", "g:getValue()", "7" },
        { "g:setValue(-3)", "g:getValue()", "-3" },
        { "g:move(0, 0)", "g:lastMove() .. g:getX() .. g:getY()", "float pair00" },
        { "g:move('1.5', -2)", "g:getX() .. g:getY()", "1.5-2" },
        { "g:move(' 0x10 ', 1e3)", "g:getX() .. g:getY()", "161000" },
        // A number of the same object through another userdata check: self and an argument.
        { "g2 = Gadget:create() g2:setValue(4)", "Gadget.getValue(g2)", "4" },
    };
    ASSERT_EQ(run("g = Gadget:create()"), "");
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.code), "") << c.code;
        EXPECT_EQ(eval(c.expression), c.expected) << c.code << " / " << c.expression;
    }
    const ArgumentErrorCase errors[] = {
        { "g:setValue('x')",
            "error in function 'setValue'.\n     argument #2 is 'string'; 'number' expected.\n" },
        { "g:setValue(nil)",
            "error in function 'setValue'.\n     argument #2 is 'nil'; 'number' expected.\n" },
        { "g:move(1, {})", "error in function 'move'.\n     argument #3 is 'table'; 'number' expected.\n" },
        { "Gadget.getValue(Gadget)",
            "error in function 'getValue'.\n     argument #1 is 'class Gadget'; 'const Gadget' expected.\n" },
        { "Gadget.getValue(io.stdout)",
            "error in function 'getValue'.\n     argument #1 is '[undefined]'; 'const Gadget' expected.\n" },
    };
    for (const auto& c : errors)
        EXPECT_EQ(run(c.call), c.expected) << c.call;
}

} // namespace
