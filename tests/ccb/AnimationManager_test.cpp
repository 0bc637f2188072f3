#include "engine/ccb/AnimationManager.h"
#include "engine/director/DirectorFixture.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace engine::scenefile;

class AnimationTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        m_node = Node::create();
        m_node->retain();
        m_manager = AnimationManager::create();
        m_manager->retain();
        m_manager->setSequences({ { "in", 1.f, 1 }, { "out", 0.5f, -1 } });
    }
    void TearDown() override
    {
        m_manager->release();
        m_node->release();
        DirectorFixture::TearDown();
    }

    static Keyframe key(float time, float x, float y, Easing easing = Easing::Linear, float rate = 2.f)
    {
        Keyframe k;
        k.time = time;
        k.easing = easing;
        k.rate = rate;
        k.value.type = ValueType::Position;
        k.value.x = x;
        k.value.y = y;
        return k;
    }
    static Timeline position(std::uint32_t sequence, std::vector<Keyframe> keys)
    {
        Timeline t;
        t.sequence = sequence;
        t.property = "position";
        t.type = ValueType::Position;
        t.keyframes = std::move(keys);
        return t;
    }

    struct Listener : AnimationManagerDelegate {
        void completedAnimationSequenceNamed(const char* name) override { done.push_back(name); }
        std::vector<std::string> done;
    };

    Node* m_node = nullptr;
    AnimationManager* m_manager = nullptr;
};

// Sampled every 1/8 s (exact in binary): each easing's curve, the chained sequence taking
// over with the time left from the frame, and one completion per sequence.
TEST_F(AnimationTest, SamplesAtFixedStepsAndChains)
{
    struct Case {
        Easing easing;
        float expectedAtQuarter; // x at t = 0.25 of a 0 -> 64 segment over 1 s
    };
    const Case cases[] = {
        { Easing::Instant, 0.f }, { Easing::Linear, 16.f }, { Easing::EaseIn, 4.f }, // 0.25^2
        { Easing::EaseOut, 32.f }, // 0.25^0.5
        { Easing::EaseInOut, 8.f }, // 0.5 (0.5)^2
    };
    for (const Case& c : cases) {
        auto* m = AnimationManager::create();
        m->setSequences({ { "in", 1.f, -1 } });
        Node* n = Node::create();
        ASSERT_TRUE(
            m->addTimeline(n, position(0, { key(0, 0, 0, c.easing), key(1, 64, 8) }), Size(100, 100)));
        m->runAnimationsForSequenceNamed("in");
        m->update(0.125f);
        m->update(0.125f);
        EXPECT_FLOAT_EQ(n->getPosition().x, c.expectedAtQuarter) << static_cast<int>(c.easing);
    }

    Listener listener;
    m_manager->setDelegate(&listener);
    ASSERT_TRUE(
        m_manager->addTimeline(m_node, position(0, { key(0, 0, 0), key(1, 80, 40) }), Size(100, 100)));
    ASSERT_TRUE(
        m_manager->addTimeline(m_node, position(1, { key(0, 100, 0), key(0.5f, 200, 0) }), Size(100, 100)));
    ASSERT_TRUE(m_manager->runAnimationsForSequenceNamed("in"));
    EXPECT_EQ(m_node->getPosition(), Point(0, 0)); // time 0 applies at once
    std::vector<float> xs;
    for (int step = 0; step < 12; ++step) {
        m_manager->update(0.125f);
        xs.push_back(m_node->getPosition().x);
    }
    // At 1 s "in" ends on 80 and "out" starts on its first keyframe within the same frame.
    EXPECT_EQ(xs, (std::vector<float> { 10, 20, 30, 40, 50, 60, 70, 100, 125, 150, 175, 200 }));
    EXPECT_EQ(listener.done, (std::vector<std::string> { "in", "out" }));
    EXPECT_FALSE(m_manager->isRunning());
    // An over-long frame ends "in" and carries 0.25 s into "out".
    m_manager->runAnimationsForSequenceNamed("in");
    m_manager->update(1.25f);
    EXPECT_EQ(m_manager->getRunningSequenceName(), "out");
    m_manager->update(0.f);
    EXPECT_FLOAT_EQ(m_node->getPosition().x, 150.f);
    m_manager->setDelegate(nullptr);
}

// Under the director's fixed 1/60 s step the scheduler drives the manager; a sequence
// chained to itself loops and keeps reporting.
TEST_F(AnimationTest, TheSchedulerDrivesALoop)
{
    m_manager->setSequences({ { "loop", 0.5f, 0 } });
    Listener listener;
    m_manager->setDelegate(&listener);
    ASSERT_TRUE(m_manager->addTimeline(m_node, position(0, { key(0, 0, 0), key(0.5f, 30, 0) }), Size()));
    m_manager->runAnimationsForSequenceNamed("loop");
    frames(15);
    EXPECT_NEAR(m_node->getPosition().x, 15.f, 0.01f);
    frames(46);
    EXPECT_EQ(listener.done.size(), 2u);
    EXPECT_TRUE(m_manager->isRunning());
    m_manager->stop();
    frames(2);
    EXPECT_EQ(listener.done.size(), 2u);
    m_manager->setDelegate(nullptr);
}

TEST_F(AnimationTest, TweenFromWhereTheNodeIs)
{
    ASSERT_TRUE(m_manager->addTimeline(m_node, position(1, { key(0, 100, 0), key(0.5f, 200, 0) }), Size()));
    m_node->setPosition(Point(0, 50));
    ASSERT_TRUE(m_manager->runAnimationsForSequenceNamedTweenDuration("out", 0.5f));
    EXPECT_EQ(m_node->getPosition(), Point(0, 50)); // no jump
    m_manager->update(0.25f);
    EXPECT_EQ(m_node->getPosition(), Point(50, 25));
    m_manager->update(0.25f);
    EXPECT_EQ(m_node->getPosition(), Point(100, 0));
    m_manager->update(0.25f);
    EXPECT_EQ(m_node->getPosition(), Point(150, 0));
}

TEST_F(AnimationTest, RefusesWhatItCannotAnimate)
{
    Timeline t = position(0, { key(0, 0, 0) });
    t.property = "contentSize";
    EXPECT_FALSE(m_manager->addTimeline(m_node, t, Size()));
    t = position(0, { key(0, 0, 0) });
    t.type = ValueType::Float; // position keyframes must be positions
    EXPECT_FALSE(m_manager->addTimeline(m_node, t, Size()));
    EXPECT_FALSE(m_manager->runAnimationsForSequenceNamed("nope"));
    EXPECT_EQ(m_manager->getTrackCount(), 0u);
}

// A completion delegate that drops the last reference to the manager: the manager
// finishes its update on the reference it holds for itself.
TEST_F(AnimationTest, ACompletionThatReleasesTheManager)
{
    struct Dropper : AnimationManagerDelegate {
        AnimationManager** held;
        void completedAnimationSequenceNamed(const char*) override
        {
            (*held)->release();
            *held = nullptr;
        }
    };
    auto* own = AnimationManager::create();
    own->retain();
    own->setSequences({ { "in", 0.25f, 0 } });
    Dropper dropper;
    dropper.held = &own;
    own->setDelegate(&dropper);
    own->runAnimationsForSequenceNamed("in");
    AnimationManager* raw = own;
    raw->update(0.5f);
    EXPECT_EQ(own, nullptr);
    drain();
}

} // namespace
