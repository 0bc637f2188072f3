#pragma once

#include "VuRoriScript.h"
#include "VuRoriWorld.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include "vuRori/SuperAnim.h"
#include "vuRori/SuperPsz.h"
#include "vuRori/vuRoriNode.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

#include <memory>
#include <string>

namespace vuroritest {

// A running scene under the director at the fixed 1/60 s step, a script engine with every
// module, and an animation file ("run": three frames at 60 per second, then "hop": one)
// on a sheet, named in the script as ANIM and SHEET; the scene is the global `scene`.
// Frames run the whole frame loop: scheduler, actions, drawing.
class ActorWorld : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        m_gl = std::make_unique<testsupport::HeadlessGL>(320, 240);
        m_dir = std::make_unique<testsupport::TempFolder>();
        writeSheet(m_dir->str(), "actor",
            { { "actor.swf1.png", { 255, 255, 255, 255 } }, { "ball.png", { 255, 0, 0, 255 } } });
        m_sheet = m_dir->file("actor.plist");
        AnimBuilder b;
        b.handle(32, 32, 60)
            .image(1, "ball.png")
            .label("run")
            .place(1, 1, 1, 16, 16)
            .show()
            .place(0, 1, 1, 18, 16)
            .show()
            .show()
            .label("hop")
            .show();
        m_anim = m_dir->file("actor.vurori");
        b.write(m_anim);

        m_director = engine::Director::getInstance();
        m_director->reset();
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_director->mainLoop();
        setGlobal("ANIM", m_anim);
        setGlobal("SHEET", m_sheet);
        m_engine->getLuaStack()->pushObject(m_scene, "Scene");
        lua_setglobal(L, "scene");
    }
    void TearDown() override
    {
        run("collectgarbage()");
        m_director->reset();
        engine::PoolManager::instance().currentPool().clear();
        vuRoriNode::removeAllUnusing();
        iSuperAnimMap.clear();
        iSuperPszMap.clear();
        m_dir.reset();
        m_gl.reset();
        ScriptFixture::TearDown();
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

    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
    std::unique_ptr<testsupport::HeadlessGL> m_gl;
    std::unique_ptr<testsupport::TempFolder> m_dir;
    std::string m_sheet;
    std::string m_anim;
};

} // namespace vuroritest
