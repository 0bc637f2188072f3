#pragma once

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/touch/TouchDispatcher.h"

#include <gtest/gtest.h>

namespace testsupport {

// A headless director with a fixed 1/60 s step and a running scene; everything is torn
// down again after each test.
class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = engine::Director::getInstance();
        director->reset();
        director->setFixedTimeStep(true);
        scene = engine::Scene::create();
        director->runWithScene(scene);
    }
    void TearDown() override { director->reset(); }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            director->mainLoop();
    }
    void drain() { engine::PoolManager::instance().currentPool().clear(); }

    engine::Scheduler* scheduler() const { return director->getScheduler(); }
    engine::ActionManager* actions() const { return director->getActionManager(); }
    engine::TouchDispatcher* touches() const { return director->getTouchDispatcher(); }

    engine::Director* director = nullptr;
    engine::Scene* scene = nullptr;
};

} // namespace testsupport
