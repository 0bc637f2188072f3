/*
 * Gives perspective and animation tests a live scene that scripts and C++ both reach. SetUp builds
 * the script engine, the GL context, the images and the scene, then publishes them as script
 * globals; tests act through run() and advance time with frames(). The vanishing point and the
 * animation caches are process-wide, so TearDown restores the one and empties the others to keep
 * tests independent.
 */
#pragma once

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/ScriptEngineFixture.h"

#include "ext/perspectiveNode.h"
#include "vuRori/SuperAnim.h"
#include "vuRori/SuperPsz.h"
#include "vuRori/vuRoriNode.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/touch/TouchDispatcher.h"

#include <memory>
#include <string>

namespace testsupport {

// A running scene at the fixed 1/60 s step under a script engine with every module, two
// card images (CARD: 40 x 20 red, WIDE: 60 x 10 blue) and the gallery's hoop animation
// (HOOP, HOOP_SHEET) named in the script; the scene is the global `scene`. Touches go
// through the director's dispatcher at world points.
class PerspectiveWorld : public ScriptEngineFixture {
protected:
    void SetUp() override
    {
        // Has to come first: setGlobal and pushObject below need the Lua state and engine it
        // provides.
        ScriptEngineFixture::SetUp();
        m_gl = std::make_unique<HeadlessGL>(320, 240);
        m_dir = std::make_unique<TempFolder>();
        writeSolidPng(m_dir->file("card.png"), 40, 20, { 255, 0, 0, 255 });
        writeSolidPng(m_dir->file("wide.png"), 60, 10, { 0, 0, 255, 255 });
        m_director = engine::Director::getInstance();
        m_director->reset();
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        // One frame passes here, before the test body, so it is not part of any count a test makes
        // with frames().
        m_director->mainLoop();
        setGlobal("CARD", m_dir->file("card.png"));
        setGlobal("WIDE", m_dir->file("wide.png"));
        const std::string assets = std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery/assets/";
        setGlobal("HOOP", assets + "hoop.vur");
        setGlobal("HOOP_SHEET", assets + "hoop.plist");
        m_engine->getLuaStack()->pushObject(m_scene, "Scene");
        lua_setglobal(L, "scene");
        // Taken before the test body can call setVanishingPoint, which changes this shared value.
        m_savedVanishingPoint = iVanishingPoint;
    }
    void TearDown() override
    {
        iVanishingPoint = m_savedVanishingPoint;
        // Collecting while the Lua state is still alive lets script-held objects go before the
        // scene and caches are emptied.
        run("collectgarbage()");
        m_director->reset();
        engine::PoolManager::instance().currentPool().clear();
        // Follows the director reset and the pool clearing, so nodes released by those no longer
        // count as users of their animations.
        vuRoriNode::removeAllUnusing();
        iSuperAnimMap.clear();
        iSuperPszMap.clear();
        m_dir.reset();
        // The context outlives the scene and the caches, so textures freed above can still be
        // deleted in it. The base comes last because run() needs its engine.
        m_gl.reset();
        ScriptEngineFixture::TearDown();
    }

    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushstring(L, value.c_str());
        lua_setglobal(L, name);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_director->mainLoop();
    }
    engine::TouchDispatcher* touches() const { return m_director->getTouchDispatcher(); }
    // All touch helpers use id 0, so a began, moved and ended sequence is one finger.
    void began(float x, float y) { touches()->touchBeganAt(0, engine::Point(x, y)); }
    void moved(float x, float y) { touches()->touchMovedAt(0, engine::Point(x, y)); }
    void ended(float x, float y) { touches()->touchEndedAt(0, engine::Point(x, y)); }
    void cancelled(float x, float y) { touches()->touchCancelledAt(0, engine::Point(x, y)); }
    // No frame runs between press and release.
    void tap(float x, float y)
    {
        began(x, y);
        ended(x, y);
    }
    // The chunk must return a single number: two results such as "1.5|1.5" stop the parse at the
    // bar and fail the test, though 1.5 is still returned.
    double number(const std::string& chunk)
    {
        std::string text = run(chunk);
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        EXPECT_TRUE(end && *end == '\0') << chunk << " gave " << text;
        return value;
    }

    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
    std::unique_ptr<HeadlessGL> m_gl;
    std::unique_ptr<TempFolder> m_dir;
    // The value to put back in TearDown, not the one in use.
    engine::Point m_savedVanishingPoint;
};

} // namespace testsupport
