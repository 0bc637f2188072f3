/*
 * Builders for scene documents, and a test fixture that opens such documents under Lua with a
 * running director. A test composes nodes and properties with the helpers, saves the result into
 * m_temp with writeDocument, and can then open it by its bare file name, because SetUp puts that
 * folder on the search path. After that it drives the director by hand with frames and tap.
 */
#pragma once

#include "engine/base/AutoreleasePool.h"
#include "engine/ccb/SceneFile.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/sprite/SpriteFrameCache.h"
#include "engine/touch/TouchDispatcher.h"
#include "support/HeadlessGL.h"
#include "support/ScriptEngineFixture.h"
#include "support/TempFolder.h"

#include <fstream>

namespace ccbtest {

using namespace engine::scenefile;

inline Property prop(const char* name, ValueType type)
{
    Property p { name, {} };
    p.value.type = type;
    return p;
}
inline Property vec(const char* name, ValueType type, float x, float y)
{
    Property p = prop(name, type);
    p.value.x = x;
    p.value.y = y;
    return p;
}
inline Property text(const char* name, const char* s)
{
    Property p = prop(name, ValueType::String);
    p.value.text = s;
    return p;
}
inline Property callback(const char* selector, Target target = Target::Owner)
{
    Property p = prop("ccControl", ValueType::Callback);
    p.value.text = selector;
    p.value.target = target;
    p.value.events = 2; // touch up inside
    return p;
}
inline NodeDesc node(const char* cls, const char* member = "", Target target = Target::Owner)
{
    NodeDesc n;
    n.className = cls;
    n.memberName = member;
    // An empty member name forces Target::None whatever the target argument says; node("Sprite",
    // "hero") gets Target::Owner.
    n.memberTarget = *member ? target : Target::None;
    return n;
}
inline NodeDesc button(const char* member, const char* selector, float x, float y)
{
    NodeDesc b = node("ControlButton", member);
    b.properties = { text("title", "Tap"), vec("preferredSize", ValueType::Size, 80, 40),
        vec("position", ValueType::Position, x, y), callback(selector) };
    return b;
}

inline bool writeDocument(const Document& doc, const std::string& path)
{
    std::vector<unsigned char> bytes;
    std::string error;
    // A refused document returns before the file is opened, so an earlier file at path stays as it
    // was.
    if (!write(doc, bytes, error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A script engine, a running director scene, headless GL, and a temporary folder on the
// search path for compiled files. Lua sees the scene as the global `scene`.
class LuaSceneFixture : public testsupport::ScriptEngineFixture {
protected:
    void SetUp() override
    {
        ScriptEngineFixture::SetUp();
        if (!m_gl.ok())
            GTEST_SKIP() << "no headless OpenGL ES 2 context";
        m_director = engine::Director::getInstance();
        m_director->reset();
        // With a fixed step, frames(n) advances the same scene time however long each loop really
        // takes.
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        engine::FileUtils::getInstance()->setResourceRoot(
            std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery");
        engine::FileUtils::getInstance()->setSearchPaths({ m_temp.str() });
        run("scene = Director:getInstance():getRunningScene()");
    }
    void TearDown() override
    {
        // The script's global goes first, and the collection runs while the director and the
        // caches are still set up. Clearing the pool then drops pending autoreleased references
        // before the reset.
        run("scene = nil collectgarbage()");
        engine::PoolManager::instance().currentPool().clear();
        m_director->reset();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
        engine::FileUtils::getInstance()->setResourceRoot("");
        ScriptEngineFixture::TearDown();
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_director->mainLoop();
    }
    // Both phases arrive with no frame between them, and they share the id because it ties the
    // lift to its press.
    void tap(const engine::Point& p, int id = 1)
    {
        m_director->getTouchDispatcher()->touchBeganAt(id, p);
        m_director->getTouchDispatcher()->touchEndedAt(id, p);
    }
    int handlers() const { return engine::LuaHandlerRegistry::count(L); }

    // As a member, the context is created before SetUp and destroyed after TearDown, so it still
    // exists while the texture cache is emptied.
    testsupport::HeadlessGL m_gl { 640, 960 };
    testsupport::TempFolder m_temp { "courtside-luaccb" };
    // The fixture takes no reference of its own to the director or the scene.
    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
};

} // namespace ccbtest
