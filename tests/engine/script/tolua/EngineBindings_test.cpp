/*
 * Runs Lua snippets against the bound engine classes and checks that objects keep their class and
 * identity, that destroyed objects are refused, and that functions given to native code are called
 * and later released. The fixture installs a Lua engine, resets the shared director and exposes a
 * running scene to scripts. Time moves when a test calls frames(), and tests clear the current
 * autorelease pool themselves to choose the moment at which unowned objects die. Many compare the
 * number of registered handlers before and after, which exposes a leaked one.
 */
#include "engine/script/ScriptTestFixture.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/script/lua/LuaHandlerRegistry.h"

#include <cstdio>

namespace {

// A headless director with a running scene (global `scene` in the script) and a Lua
// engine with the engine's classes.
class EngineBindings : public ScriptTest {
protected:
    void SetUp() override
    {
        // Comes first because the scene is handed to Lua below, which needs the engine and its
        // state.
        ScriptTest::SetUp();
        m_director = engine::Director::getInstance();
        // The director is a singleton and may still hold what an earlier test left in it.
        m_director->reset();
        // Makes each frame count as the same slice of time, however fast the test runs, so
        // durations can be given as a number of frames.
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        // One frame passes before scripts see the scene, so that nodes added to it find it already
        // running.
        frames(1);
        // The push leaves the scene on the Lua stack and setting the global takes it off again.
        m_engine->getLuaStack()->pushObject(m_scene, "Scene");
        lua_setglobal(L, "scene");
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the script engine goes first, so the director is reset when
        // there is no Lua state left to call into.
        ScriptTest::TearDown();
        m_director->reset();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_director->mainLoop();
    }
    // Counts the Lua functions held for native code in this state. Don't call it after the engine
    // has been removed, since L is then no longer valid.
    int handlers() { return engine::LuaHandlerRegistry::count(L); }

    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
};

TEST_F(EngineBindings, AScriptBuildsASceneAndGetsObjectsBackAsTheirOwnClass)
{
    ASSERT_EQ(run("local layer = LayerColor:create(Color4B(255, 0, 0, 255), 100, 50)\n"
                  "layer:setPosition(Point(10, 20))\n"
                  "layer:setTag(7)\n"
                  "scene:addChild(layer, 2)\n"
                  "local sprite = Node:create() layer:addChild(sprite)"),
        "");
    // The array hands out its elements as base pointers, so the answer "LayerColor" has to come
    // from the object itself and not from the declared return type.
    EXPECT_EQ(eval("tolua.type(Director:getInstance():getRunningScene():getChildren():objectAtIndex(0))"),
        "LayerColor");
    EXPECT_EQ(eval("scene:getChildByTag(7):getContentSize().width"), "100");
    EXPECT_EQ(eval("scene:getChildByTag(7):getPosition().y"), "20");
    EXPECT_EQ(eval("scene:getChildByTag(7):getChildrenCount()"), "1");
    EXPECT_EQ(eval("scene:getChildByTag(7):isRunning()"), "true");
}

// Reached through a base pointer (an array element is a Ref*), every engine class comes
// back as itself: the generated type-name lists name them all.
TEST_F(EngineBindings, ObjectsThroughABasePointerComeBackAsTheirOwnClass)
{
    // Each pair is a Lua expression that makes or fetches an object, then the class name a script
    // must see for it.
    const char* const cases[][2] = {
        { "Node:create()", "Node" },
        { "Layer:create()", "Layer" },
        { "LayerColor:create(Color4B(1, 2, 3, 4), 5, 6)", "LayerColor" },
        { "Sprite:create()", "Sprite" },
        { "DrawNode:create()", "DrawNode" },
        { "MoveBy:create(1, Point(1, 1))", "MoveBy" },
        { "DelayTime:create(1)", "DelayTime" },
        { "CallFunc:create(function() end)", "CallFunc" },
        { "Sequence:createWithTwoActions(DelayTime:create(1), DelayTime:create(2))", "Sequence" },
        { "RepeatForever:create(DelayTime:create(1))", "RepeatForever" },
        { "Array:create()", "Array" },
        { "Dictionary:create()", "Dictionary" },
        { "Integer:create(3)", "Integer" },
        { "Director:getInstance():getScheduler()", "Scheduler" },
        { "Director:getInstance():getActionManager()", "ActionManager" },
        { "NotificationCenter:getInstance()", "NotificationCenter" },
    };
    for (const auto& c : cases) {
        // Passing the object through an Array strips its static type, and `held` is what comes
        // back. A failed snippet ends the test, as `held` would still be the object of the
        // previous case.
        ASSERT_EQ(run(std::string("local list = Array:create() list:addObject(") + c[0]
                      + ") held = list:objectAtIndex(0)"),
            "")
            << c[0];
        EXPECT_EQ(eval("tolua.type(held)"), c[1]) << c[0];
    }
}

TEST_F(EngineBindings, ADestroyedNodeRaisesInvalidSelf)
{
    ASSERT_EQ(run("n = Node:create() n:setTag(3)"), "");
    // The node has no parent, so the pool holds its last reference. The Lua variable does not keep
    // it alive, and using it afterwards must raise an error instead of reaching freed memory.
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(run("n:getTag()"), "invalid 'self' in function 'getTag'");
    EXPECT_EQ(run("n:setPosition(1, 2)"), "invalid 'self' in function 'setPosition'");
    // A node kept in the scene survives the drain.
    ASSERT_EQ(run("kept = Node:create() scene:addChild(kept)"), "");
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(eval("kept:getParent() == scene"), "true");
}

TEST_F(EngineBindings, ANodeAtADestroyedNodesAddressIsANewObjectToScripts)
{
    // The allocator hands a freed block back for the next object of the same size (not
    // under the sanitizers, whose quarantine delays reuse; the checks hold either way).
    ASSERT_EQ(run("old = Node:create() old:setTag(1)"), "");
    lua_getglobal(L, "old");
    // The userdata holds a pointer to the native object, and reading it gives that object's
    // address. The address is kept for comparison and is not followed after the node is destroyed.
    void* oldAddress = *static_cast<void**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    engine::PoolManager::instance().currentPool().clear();
    ASSERT_EQ(run("new = Node:create() new:setTag(2)"), "");
    lua_getglobal(L, "new");
    void* newAddress = *static_cast<void**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (newAddress != oldAddress)
        std::printf("note: the allocator did not reuse the address\n");
    // rawequal bypasses any __eq metamethod. If the userdata were still looked up by address after
    // the node's death, the new node would get the old one's userdata, and `old` would work again
    // with tag 2.
    EXPECT_EQ(eval("rawequal(old, new)"), "false");
    EXPECT_EQ(eval("new:getTag()"), "2");
    EXPECT_EQ(run("old:getTag()"), "invalid 'self' in function 'getTag'");
}

TEST_F(EngineBindings, LayerTouchHandlerGetsPhasesAndPoints)
{
    ASSERT_EQ(run("seen = {}\n"
                  "layer = Layer:create() scene:addChild(layer)\n"
                  "layer:registerScriptTouchHandler(function(phase, x, y)\n"
                  "  seen[#seen + 1] = phase .. ' ' .. x .. ' ' .. y\n"
                  "  return phase == 'began' and x < 100\n"
                  "end)"),
        "");
    // The handler accepts a touch by returning true in "began", which it does for x below 100.
    // Touch 1 starts at 10 and gets all its phases; touch 2 starts at 200 and gets one entry.
    auto* touches = m_director->getTouchDispatcher();
    touches->touchBeganAt(1, { 10, 20 });
    touches->touchMovedAt(1, { 15, 25 });
    touches->touchEndedAt(1, { 16, 26 });
    // Declined in "began": no later phases.
    touches->touchBeganAt(2, { 200, 20 });
    touches->touchMovedAt(2, { 210, 20 });
    touches->touchCancelledAt(2, { 210, 20 });
    EXPECT_EQ(eval("table.concat(seen, ',')"), "began 10 20,moved 15 25,ended 16 26,began 200 20");
}

TEST_F(EngineBindings, LayerTouchHandlerIsReleasedOnUnregisterAndWithTheLayer)
{
    int before = handlers();
    ASSERT_EQ(run("calls = 0\n"
                  "layer = Layer:create() scene:addChild(layer)\n"
                  "layer:registerScriptTouchHandler(function() calls = calls + 1 end)\n"
                  "layer:registerScriptTouchHandler(function() calls = calls + 10 end)"),
        "");
    EXPECT_EQ(handlers(), before + 1); // the replaced one was released
    m_director->getTouchDispatcher()->touchBeganAt(1, { 1, 1 });
    // The second handler adds 10 and the first would add 1, so 10 shows that registering replaces
    // the handler; 11 would mean that both ran.
    EXPECT_EQ(eval("calls"), "10");
    ASSERT_EQ(run("layer:unregisterScriptTouchHandler()"), "");
    EXPECT_EQ(handlers(), before);
    m_director->getTouchDispatcher()->touchBeganAt(2, { 1, 1 });
    EXPECT_EQ(eval("calls"), "10");

    ASSERT_EQ(run("layer:registerScriptTouchHandler(function() calls = calls + 100 end)\n"
                  "layer:removeFromParent() layer = nil"),
        "");
    // Leaving the parent drops the scene's reference and clearing the pool drops the remaining
    // one. The layer's destruction must release its handler, which would otherwise add 100 on the
    // next touch.
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(handlers(), before);
    m_director->getTouchDispatcher()->touchBeganAt(3, { 1, 1 });
    EXPECT_EQ(eval("calls"), "10");
}

TEST_F(EngineBindings, ScheduledScriptFunctionsRunEachFrameUntilUnscheduled)
{
    int before = handlers();
    ASSERT_EQ(run("ticks, last = 0, 0\n"
                  "entry = Director:getInstance():getScheduler():scheduleScriptFunc(\n"
                  "  function(dt) ticks = ticks + 1 last = dt end, 0, false)"),
        "");
    // With an interval of 0 the function runs on every frame, so three frames give three ticks.
    // The step it receives is 1/60 second, which prints as 0.0167.
    frames(3);
    EXPECT_EQ(eval("ticks"), "3");
    EXPECT_EQ(eval("string.format('%.4f', last)"), "0.0167");
    ASSERT_EQ(run("Director:getInstance():getScheduler():unscheduleScriptEntry(entry)"), "");
    frames(2);
    EXPECT_EQ(eval("ticks"), "3");
    // Unscheduling must release the Lua function as well as stop the calls.
    EXPECT_EQ(handlers(), before);
}

TEST_F(EngineBindings, RemovingTheEngineDropsItsScheduledFunctions)
{
    ASSERT_EQ(run("Director:getInstance():getScheduler():scheduleScriptFunc(function() end, 0, false)"), "");
    // Deletes the fixture's engine, so m_engine and L must not be used in the rest of this test.
    engine::ScriptEngineManager::instance().removeScriptEngine();
    // The next engine's state knows nothing of the old handler id.
    engine::ScriptEngineManager::instance().setScriptEngine(new engine::LuaEngine());
    // A schedule entry that outlived its engine would fire here with an id the new state does not
    // know, and that would be logged.
    frames(2);
    EXPECT_FALSE(m_log.containsSubstring("no script handler"));
}

TEST_F(EngineBindings, ScriptsPostAndObserveNotifications)
{
    int before = handlers();
    ASSERT_EQ(run("got = nil\n"
                  "observer = Node:create() scene:addChild(observer)\n"
                  "NotificationCenter:getInstance():registerScriptObserver(observer,\n"
                  "  function(name, object) got = name .. ':' .. tolua.type(object) end, 'gameRestart')\n"
                  "NotificationCenter:getInstance():postNotification('gameRestart', scene)"),
        "");
    // Reading the result straight after the post works because observers are called during it,
    // with no frame in between. The second part shows that the scene arrives under its own class
    // name.
    EXPECT_EQ(eval("got"), "gameRestart:Scene");
    ASSERT_EQ(run("NotificationCenter:getInstance():unregisterScriptObserver(observer, 'gameRestart')\n"
                  "got = nil NotificationCenter:getInstance():postNotification('gameRestart')"),
        "");
    // The snippet cleared `got` before posting again, so nil means that the unregistered observer
    // was not called.
    EXPECT_EQ(eval("got"), "nil");
    EXPECT_EQ(handlers(), before);
}

// Records how often it was notified and by which object. The sender is kept as a plain pointer
// without a reference, so it is valid only while its owner keeps it.
struct RestartObserver : engine::Ref {
    void onRestart(engine::Ref* object)
    {
        ++calls;
        sender = object;
    }
    int calls = 0;
    engine::Ref* sender = nullptr;
};

TEST_F(EngineBindings, AScriptPostReachesNativeObservers)
{
    auto* observer = new RestartObserver();
    engine::NotificationCenter::getInstance()->addObserver(
        observer, callfuncO_selector(RestartObserver::onRestart), "gameRestart", nullptr);
    ASSERT_EQ(run("NotificationCenter:getInstance():postNotification('gameRestart')"), "");
    EXPECT_EQ(observer->calls, 1);
    // A post without an object arrives as null. Since the field also starts out null, the call
    // count above is what proves that the notification came.
    EXPECT_EQ(observer->sender, nullptr);
    // The notification centre outlives this test, so the observer is taken out before its
    // reference is given up.
    engine::NotificationCenter::getInstance()->removeAllObservers(observer);
    observer->release();
}

TEST_F(EngineBindings, CallFuncActionsCallTheirHandlerAndReleaseIt)
{
    int before = handlers();
    ASSERT_EQ(run("calls, target = 0, nil\n"
                  "node = Node:create() scene:addChild(node)\n"
                  "local actions = Array:create()\n"
                  "actions:addObject(MoveBy:create(0.05, Point(30, 0)))\n"
                  "actions:addObject(CallFuncN:create(function(n) target = n calls = calls + 1 end))\n"
                  "node:runAction(Sequence:create(actions))"),
        "");
    EXPECT_EQ(handlers(), before + 1);
    // Six frames are 0.1 second, twice the 0.05 second of the move, so the sequence gets past it
    // to the call. The frames left over show that the handler runs once and not again.
    frames(6);
    EXPECT_EQ(eval("calls"), "1");
    // The node passed to the handler must be the very userdata the script already has, not a
    // second wrapper around the same object.
    EXPECT_EQ(eval("rawequal(target, node)"), "true");
    EXPECT_EQ(eval("node:getPositionX()"), "30");
    // The script's actions are also held by the autorelease pool. The handler is released when the
    // action that owns it dies, so the count drops back only after this.
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(handlers(), before);
}

TEST_F(EngineBindings, ListTypesHoldStringsBytesAndNodes)
{
    ASSERT_EQ(run("names = StringList() names:push_back('a') names:push_back('b\\0c')\n"
                  "bytes = ByteList() bytes:push_back(200) bytes:push_back(-1)\n"
                  "nodes = NodeList() nodes:push_back(scene)"),
        "");
    // The second Lua string has three bytes, 'b', zero and 'c', but the list keeps what comes
    // before the zero byte, so its length is 1.
    EXPECT_EQ(eval("names:size() .. ' ' .. names:at(0) .. ' ' .. #names:at(1)"), "2 a 1");
    // 200 does not fit a signed char and comes back as 200 - 256 = -56.
    EXPECT_EQ(eval("bytes:at(0) .. ' ' .. bytes:at(1)"), "-56 -1"); // char is signed here
    EXPECT_EQ(eval("rawequal(nodes:at(0), scene)"), "true");
    EXPECT_EQ(eval("tolua.type(nodes:at(0))"), "Scene");
    EXPECT_NE(run("names:at(2)"), ""); // outside the list: an error, not a read past its end
    ASSERT_EQ(run("names:clear()"), "");
    EXPECT_EQ(eval("names:empty()"), "true");
}

TEST_F(EngineBindings, TheBlendInterfaceOfALayerDiesWithIt)
{
    ASSERT_EQ(run("layer = LayerColor:create(Color4B(1, 2, 3, 255))\n"
                  "blend = layer.__BlendProtocol__\n"
                  "blend:setBlendFunc(BlendFunc(1, 771))"),
        "");
    // The interface is a separate Lua object with its own class name, but it refers to the layer.
    // The blend function set through it is therefore the one the layer reports below.
    EXPECT_EQ(eval("tolua.type(blend)"), "BlendProtocol");
    EXPECT_EQ(eval("layer:getBlendFunc().src .. ',' .. layer:getBlendFunc().dst"), "1,771");
    // The layer was never added to the scene, so this destroys it. The interface object must
    // become invalid in the same moment, because it points into the layer.
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(run("blend:getBlendFunc()"), "invalid 'self' in function 'getBlendFunc'");
}

TEST_F(EngineBindings, DictionariesHoldBoxedValuesThatComeBackAsThemselves)
{
    ASSERT_EQ(run("d = Dictionary:create()\n"
                  "d:setObject(StringObject:create('12.5'), 'score')\n"
                  "d:setObject(Integer:create(3), 'lives')"),
        "");
    EXPECT_EQ(eval("d:objectForKey('score'):floatValue()"), "12.5");
    EXPECT_EQ(eval("tolua.type(d:objectForKey('lives'))"), "Integer");
    EXPECT_EQ(eval("d:objectForKey('lives'):getValue()"), "3");
    // A missing key gives nil, so scripts can test for it without an error.
    EXPECT_EQ(eval("d:objectForKey('absent')"), "nil");
    EXPECT_EQ(eval("d:allKeys():size()"), "2");
    // String arguments are not handed back as extra results.
    EXPECT_EQ(eval("select('#', d:objectForKey('score'))"), "1");
}

TEST_F(EngineBindings, DefaultArgumentsOfServicesApply)
{
    // The key must stay unused by other code, since a stored value would be returned in place of
    // the default, 5.
    EXPECT_EQ(eval("UserDefault:getInstance():getIntegerForKey('script.test.absent', 5)"), "5");
    EXPECT_EQ(eval("UserDefault:getInstance():getStringForKey('script.test.absent')"), "");
    // Scripts may append a file name to this path directly, so it has to end with a slash.
    EXPECT_EQ(eval("FileUtils:getInstance():getWritablePath():sub(-1)"), "/");
}

} // namespace
