#include "ScriptTestFixture.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

namespace {

using ObjectLifetime = ScriptTest;

TEST_F(ObjectLifetime, OneUserdataPerLiveObject)
{
    ASSERT_EQ(run("g = Gadget:create() box = { g }"), "");
    auto* gadget = static_cast<probe::Gadget*>(nullptr);
    lua_getglobal(L, "g");
    gadget = static_cast<probe::Gadget*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    m_engine->getLuaStack()->pushObject(gadget, "Gadget");
    lua_setglobal(L, "again");
    EXPECT_EQ(eval("rawequal(again, g)"), "true");
}

struct CollectedCase {
    const char* name;
    const char* script; // leaves the object unreachable (or deleted) and collectable
    int deletedBeforeCollect;
};

TEST_F(ObjectLifetime, CollectedObjectsAreDeletedExactlyOnce)
{
    const CollectedCase cases[] = {
        { "new_local", "do local g = Gadget:new_local() end", 0 },
        { "class call", "do local g = Gadget() end", 0 },
        { "script delete first", "do local g = Gadget() g:delete() end", 1 },
        { "native delete first", "do local g = Gadget() Gadget:destroy(g) end", 1 },
    };
    for (const auto& c : cases) {
        probe::Counters::reset();
        ASSERT_EQ(run(c.script), "") << c.name;
        EXPECT_EQ(probe::Counters::deleted(), c.deletedBeforeCollect) << c.name;
        collectGarbage();
        collectGarbage();
        EXPECT_EQ(probe::Counters::created(), 1) << c.name;
        EXPECT_EQ(probe::Counters::deleted(), 1) << c.name;
    }
}

TEST_F(ObjectLifetime, ACollectedObjectRetainedByNativeCodeOutlivesItsUserdata)
{
    ASSERT_EQ(run("held = Gadget() held:setValue(4)"), "");
    lua_getglobal(L, "held");
    auto* gadget = static_cast<probe::Gadget*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    gadget->retain(); // as a parent or a download queue would
    ASSERT_EQ(run("held = nil"), "");
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(probe::Counters::deleted(), 0);
    EXPECT_EQ(gadget->getValue(), 4);
    gadget->release();
    EXPECT_EQ(probe::Counters::deleted(), 1);
}

TEST_F(ObjectLifetime, ScriptOwnedObjectsAreNotCollected)
{
    ASSERT_EQ(run("keep = Gadget:new()"), "");
    lua_getglobal(L, "keep");
    auto* gadget = static_cast<probe::Gadget*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    ASSERT_EQ(run("keep = nil"), "");
    collectGarbage();
    EXPECT_EQ(probe::Counters::deleted(), 0);
    delete gadget;
}

TEST_F(ObjectLifetime, AutoreleasedObjectDiesAtTheDrainAndItsUserdataIsInvalidated)
{
    ASSERT_EQ(run("g = Gadget:create() g:setValue(3)"), "");
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(probe::Counters::deleted(), 1);
    EXPECT_EQ(run("g:getValue()"), "invalid 'self' in function 'getValue'");
    // Collecting the stale userdata must not delete anything again.
    ASSERT_EQ(run("g = nil"), "");
    collectGarbage();
    EXPECT_EQ(probe::Counters::deleted(), 1);
}

TEST_F(ObjectLifetime, ANewObjectAtADeadObjectsAddressGetsItsOwnUserdata)
{
    ASSERT_EQ(run("old = Recycled:create(1)"), "");
    ASSERT_EQ(run("Recycled:destroy(old)"), "");
    ASSERT_EQ(run("new = Recycled:create(2)"), "");
    // Same storage, so tolua++ would have handed back the old userdata.
    EXPECT_EQ(eval("rawequal(old, new)"), "false");
    EXPECT_EQ(eval("new:getTag()"), "2");
    EXPECT_EQ(run("old:getTag()"), "invalid 'self' in function 'getTag'");
    ASSERT_EQ(run("Recycled:destroy(new)"), "");
}

TEST_F(ObjectLifetime, ACollectedObjectAtAReusedAddressIsNotDeletedByTheOldUserdata)
{
    // old is collected-owned; native code deletes it, then a new engine-owned object takes
    // its address. Collecting old's userdata must leave the new object alone.
    ASSERT_EQ(run("old = Recycled:create(1)"), "");
    lua_getglobal(L, "old");
    tolua_register_gc(L, lua_gettop(L));
    lua_pop(L, 1);
    ASSERT_EQ(run("Recycled:destroy(old) old = nil"), "");
    auto* reused = probe::Recycled::create(5);
    m_engine->getLuaStack()->pushObject(reused, "Recycled");
    lua_setglobal(L, "new");
    collectGarbage();
    collectGarbage();
    EXPECT_EQ(eval("new:getTag()"), "5");
    ASSERT_EQ(run("Recycled:destroy(new)"), "");
}

TEST_F(ObjectLifetime, ObjectsOutlivingTheirStateAreDestroyedSafely)
{
    ASSERT_EQ(run("g = Gadget:create() keep = g"), "");
    lua_getglobal(L, "g");
    auto* gadget = static_cast<probe::Gadget*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    gadget->retain();
    // The host closes the state itself during a restart; the engine must notice.
    lua_close(L);
    EXPECT_EQ(m_engine->getLuaStack()->getLuaState(), nullptr);
    engine::PoolManager::instance().currentPool().clear();
    gadget->release(); // its destroy hook must not touch the closed state
    EXPECT_EQ(probe::Counters::deleted(), 1);
}

} // namespace

#include <thread>

namespace {

TEST_F(ObjectLifetime, AnObjectDyingOnAWorkerThreadIsInvalidatedBeforeScriptsReachIt)
{
    ASSERT_EQ(run("g = Gadget:new() g:setValue(1) g:registerHandler(function() end)"), "");
    lua_getglobal(L, "g");
    auto* gadget = static_cast<probe::Gadget*>(*static_cast<void**>(lua_touserdata(L, -1)));
    lua_pop(L, 1);
    int handler = gadget->getHandler();
    int handlers = engine::LuaHandlerRegistry::count(L);
    // The last reference goes on a worker, as a download worker's release does; the
    // handler is dropped there too, as a destructor would.
    std::thread worker([gadget, handler, this] {
        m_engine->removeScriptHandler(handler);
        gadget->release();
    });
    worker.join();
    EXPECT_EQ(probe::Counters::deleted(), 1);
    EXPECT_EQ(run("g:getValue()"), "invalid 'self' in function 'getValue'");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), handlers - 1);
}

} // namespace
