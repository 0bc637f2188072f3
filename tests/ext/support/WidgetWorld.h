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
        director = engine::Director::getInstance();
        director->reset();
        director->setFixedTimeStep(true);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        ScriptEngineFixture::SetUp();
        m_engine->getLuaStack()->pushObject(scene, "Scene");
        lua_setglobal(L, "scene");
    }
    void TearDown() override
    {
        ScriptEngineFixture::TearDown();
        director->reset();
        engine::PoolManager::instance().currentPool().clear();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            director->mainLoop();
    }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
};

} // namespace widgettest
