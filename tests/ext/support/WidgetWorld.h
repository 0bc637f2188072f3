#pragma once

#include "support/HeadlessGL.h"
#include "support/ScriptEngineFixture.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

namespace widgettest {

// A running scene under the director's fixed 1/60 s step, with the script engine and
// every native module registered; the scene is the script global `scene`. Widgets added
// to it tick through frames(), as they do in the game.
class WidgetWorld : public testsupport::ScriptEngineFixture {
protected:
    void SetUp() override
    {
        m_director = engine::Director::getInstance();
        m_director->reset();
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_director->mainLoop();
        ScriptEngineFixture::SetUp();
        m_engine->getLuaStack()->pushObject(m_scene, "Scene");
        lua_setglobal(L, "scene");
    }
    void TearDown() override
    {
        ScriptEngineFixture::TearDown();
        m_director->reset();
        engine::PoolManager::instance().currentPool().clear();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_director->mainLoop();
    }

    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
};

} // namespace widgettest
