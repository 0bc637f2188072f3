/*
 * Runs the director frame by frame without a view and checks what a frame does: it calls scheduled
 * selectors, advances actions, applies a pending scene change and drains the autorelease pool.
 * Scene changes and end() are requests carried out by a frame, so the tests call frames() between
 * a request and its check. Nodes with a tick method serve as probes, counting calls or making a
 * request from inside a callback. Other cases cover stopping, reset and the sizes used without a
 * view.
 */
#include "engine/director/DirectorFixture.h"

#include "engine/actions/MoveBy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/LayerColor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

class DirectorTest : public testsupport::DirectorFixture { };

struct Counter : Node {
    int ticks = 0;
    // Keeps each time step, so a test can check how long a frame claimed to be and not only that
    // it ran.
    std::vector<float> dts;
    void tick(float dt)
    {
        ++ticks;
        dts.push_back(dt);
    }
};

TEST_F(DirectorTest, HeadlessFramesRunTheSchedulerAndDrainThePool)
{
    int deaths = 0;
    struct Mortal : Ref {
        int* deaths;
        ~Mortal() override { ++*deaths; }
    };
    auto* dropped = new Mortal();
    dropped->deaths = &deaths;
    // Leaves the last reference to the pool, so deaths rises only when a frame drains it.
    dropped->autorelease();

    auto* counter = new Counter();
    m_scene->addChild(counter);
    // The scene now holds the only reference; the raw pointer stays usable while the node is in
    // the scene.
    counter->release();
    counter->schedule(schedule_selector(Counter::tick));
    EXPECT_EQ(m_director->getOpenGLView(), nullptr);
    frames(3);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(counter->ticks, 3);
    EXPECT_EQ(m_director->getTotalFrames(), 3u);
    EXPECT_FLOAT_EQ(counter->dts[0], 1.f / 60.f);
    EXPECT_EQ(PoolManager::instance().currentPool().size(), 0u);
}

TEST_F(DirectorTest, StoppedAnimationDoesNoWorkButStillDrains)
{
    auto* counter = new Counter();
    m_scene->addChild(counter);
    counter->release();
    counter->schedule(schedule_selector(Counter::tick));
    counter->runAction(MoveBy::create(1.f, Point(60, 0)));
    frames(2);
    m_director->stopAnimation();
    EXPECT_FALSE(m_director->isAnimating());
    // Nothing uses this node; it is there so that the pool has something to drain while animation
    // is stopped.
    Node::create(); // autoreleased while stopped
    frames(5);
    EXPECT_EQ(PoolManager::instance().currentPool().size(), 0u);
    EXPECT_EQ(counter->ticks, 2);
    // 60 points in one second at 1/60 s a frame is 1 point a frame: 2 after two frames, with none
    // added by the five stopped ones.
    EXPECT_NEAR(counter->getPositionX(), 2.f, 1e-4f);
    // Switches to the real clock; with a fixed step, time spent stopped could not show up in the
    // next frame.
    m_director->setFixedTimeStep(false);
    m_director->startAnimation();
    frames(1);
    // The first frame after a restart is one interval, not the time spent stopped.
    EXPECT_FLOAT_EQ(counter->dts.back(), 1.f / 60.f);
}

TEST_F(DirectorTest, ReplaceSceneWaitsForTheNextFrameAndCleansTheOldOne)
{
    auto* counter = new Counter();
    m_scene->addChild(counter);
    counter->release();
    counter->schedule(schedule_selector(Counter::tick));
    Scene* next = Scene::create();
    // Keeps the old scene, and with it the counter, alive past the replacement so that both can
    // still be inspected.
    m_scene->retain();
    m_director->replaceScene(next);
    EXPECT_EQ(m_director->getRunningScene(), m_scene);
    EXPECT_TRUE(m_scene->isRunning());
    frames(1);
    EXPECT_EQ(m_director->getRunningScene(), next);
    EXPECT_FALSE(m_scene->isRunning());
    EXPECT_TRUE(next->isRunning());
    frames(2);
    EXPECT_EQ(counter->ticks, 0); // cleaned up before it ever ran
    m_scene->release();

    Scene* pushed = Scene::create();
    m_director->pushScene(pushed);
    frames(1);
    EXPECT_EQ(m_director->getRunningScene(), pushed);
    // The pushed scene lies on top of next, which stays on the stack and runs again after
    // popScene().
    EXPECT_EQ(m_director->getSceneCount(), 2u);
    m_director->popScene();
    frames(1);
    EXPECT_EQ(m_director->getRunningScene(), next);
    EXPECT_TRUE(next->isRunning());
}

TEST_F(DirectorTest, EndTearsTheSceneDownAndStopsFrames)
{
    struct Ender : Node {
        void tick(float) { Director::getInstance()->end(); }
    };
    auto* ender = new Ender();
    m_scene->addChild(ender);
    ender->release();
    // Teardown drops the scene's reference to the node; this one keeps it alive for the checks
    // that follow.
    ender->retain();
    ender->schedule(schedule_selector(Ender::tick));
    frames(1); // end() inside a callback: teardown at the end of the frame
    EXPECT_TRUE(m_director->isEnded());
    EXPECT_EQ(m_director->getRunningScene(), nullptr);
    EXPECT_FALSE(ender->isRunning());
    EXPECT_FALSE(ender->isScheduled(schedule_selector(Ender::tick)));
    unsigned total = m_director->getTotalFrames();
    frames(2);
    // After end() a frame is not even counted, so the total stays where it was.
    EXPECT_EQ(m_director->getTotalFrames(), total);
    ender->release();
}

TEST_F(DirectorTest, SizesWithoutAViewAndLayerColourState)
{
    EXPECT_EQ(m_director->getWinSize(), Size(640, 960));
    EXPECT_EQ(m_director->getVisibleSize(), Size(640, 960));
    EXPECT_EQ(m_director->getVisibleOrigin(), Point(0, 0));
    EXPECT_EQ(m_director->getContentScaleFactor(), 1.f);
    m_director->setHeadlessWinSize(Size(640, 1136));
    EXPECT_EQ(m_scene->getContentSize(), Size(640, 960)); // sized when it was made
    // The new size applies to layers created from now on.
    EXPECT_EQ(Layer::create()->getContentSize(), Size(640, 1136));

    LayerColor* layer = LayerColor::create(Color4B { 50, 70, 110, 255 }, 10, 300);
    EXPECT_EQ(layer->getContentSize(), Size(10, 300));
    EXPECT_EQ(layer->getColor(), (Color3B { 50, 70, 110 }));
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(
        layer->getBlendFunc(), (BlendFunc { LayerColor::kGLSrcAlpha, LayerColor::kGLOneMinusSrcAlpha }));
    layer->setBlendFunc({ 0, LayerColor::kGLOneMinusSrcAlpha });
    EXPECT_EQ(layer->getBlendFunc().src, 0u);
    layer->setOpacity(51);
    // 51 / 255 = 0.2: setting the opacity also updates the colours of the corners.
    EXPECT_FLOAT_EQ(layer->getSquareColors()[3].a, 0.2f);
    // Corner 3 is the one opposite the origin, at the full width and height.
    EXPECT_EQ(layer->getSquareVertices()[3], Point(10, 300));
    // Without a size of its own, the layer takes the current window size.
    EXPECT_EQ(LayerColor::create(Color4B { 0, 0, 0, 255 })->getContentSize(), Size(640, 1136));
}

TEST_F(DirectorTest, ResetDropsEverythingScheduledAndRegistered)
{
    // Lives on the stack, so the scheduler must have forgotten it before the test returns.
    struct Plain : Ref {
        int ticks = 0;
        void tick(float) { ++ticks; }
    } plain;
    scheduler()->scheduleSelector(schedule_selector(Plain::tick), &plain, 0, false);
    m_director->setDisplayStats(true);
    m_director->reset();
    EXPECT_FALSE(m_director->isDisplayStats());
    EXPECT_EQ(m_director->getRunningScene(), nullptr);
    // The loop may still be run after a reset, with no scene set; the dropped selector isn't
    // called.
    frames(2);
    EXPECT_EQ(plain.ticks, 0);
}

} // namespace
