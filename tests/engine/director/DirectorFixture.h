/*
 * Provides a base for tests that need a running director: SetUp starts an empty scene, frames()
 * advances it synchronously and drain() clears the pool between frames.
 */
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
    // A derived fixture that overrides this must call it before using m_scene or the accessors
    // below.
    void SetUp() override
    {
        m_director = engine::Director::getInstance();
        // The director is shared by the whole process, so state from an earlier test is dropped
        // first.
        m_director->reset();
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
    }
    void TearDown() override { m_director->reset(); }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_director->mainLoop();
    }
    void drain() { engine::PoolManager::instance().currentPool().clear(); }

    engine::Scheduler* scheduler() const { return m_director->getScheduler(); }
    engine::ActionManager* actions() const { return m_director->getActionManager(); }
    engine::TouchDispatcher* touches() const { return m_director->getTouchDispatcher(); }

    engine::Director* m_director = nullptr;
    // Not retained here: a test that replaces the scene and still needs it must retain it.
    engine::Scene* m_scene = nullptr;
};

} // namespace testsupport
