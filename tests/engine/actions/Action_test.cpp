/*
 * Runs actions on nodes and steps the director frame by frame to see what they do at given
 * moments. A frame is 1/60 s unless a test changes the interval, so durations turn into frame
 * counts. End positions are compared exactly, because a finished move sets its target value, while
 * positions along the way get a small tolerance for summed steps. Other tests cover callbacks,
 * lifetime, pausing and stopping.
 */
#include "engine/director/DirectorFixture.h"

#include "engine/actions/ActionTween.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseInOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

class ActionTest : public testsupport::DirectorFixture {
protected:
    // The scene holds the reference; the returned pointer is borrowed and is good while the node
    // stays in the scene.
    Node* addNode(const Point& at = {})
    {
        Node* node = Node::create();
        node->setPosition(at);
        m_scene->addChild(node);
        return node;
    }
};

// Counts every position change, which must all go through the virtual setPosition.
struct Tracked : Node {
    std::vector<Point> positions;
    // Must be set before done or doneWith runs, as both write through it.
    std::vector<std::string>* log = nullptr;
    void setPosition(const Point& p) override
    {
        positions.push_back(p);
        Node::setPosition(p);
    }
    void done() { log->push_back("done"); }
    void doneWith(Node* node) { log->push_back(node == this ? "doneWith self" : "doneWith other"); }
};

TEST_F(ActionTest, MovesEndExactlyOnTheTargetThroughSetPosition)
{
    auto* tracked = new Tracked();
    m_scene->addChild(tracked);
    tracked->release();
    tracked->setPosition(Point(0.1f, 0.7f));
    // Drops the entry made by the test's own setPosition, so the count below is of action steps
    // alone.
    tracked->positions.clear();
    // 0.1 + (333.3 - 0.1) may round away from 333.3; the end is set as given.
    tracked->runAction(MoveTo::create(0.35f, Point(333.3f, -17.77f)));
    frames(30);
    EXPECT_EQ(tracked->getPosition(), Point(333.3f, -17.77f));
    EXPECT_EQ(tracked->positions.size(), 21u); // 0.35 s at 60 steps per second
    EXPECT_EQ(tracked->getNumberOfRunningActions(), 0u);

    Node* node = addNode({ 10, 10 });
    node->runAction(MoveBy::create(0.5f, Point(-30, 45)));
    frames(40);
    EXPECT_EQ(node->getPosition(), Point(10 - 30, 10 + 45));
}

TEST_F(ActionTest, SequencesRunZeroDurationMembersAtOnceAndKeepGoing)
{
    std::vector<std::string> log;
    auto* tracked = new Tracked();
    tracked->log = &log;
    m_scene->addChild(tracked);
    tracked->release();
    // The two moves and the first callback take no time and fall in frame one, giving 50 + 1 = 51.
    // The 0.2 s delay is 12 frames, so the second callback is still waiting after 11 frames and
    // has run by 14. The trailing nullptr ends the variadic list.
    tracked->runAction(Sequence::create(MoveTo::create(0, Point(50, 50)), MoveBy::create(0, Point(1, 1)),
        CallFunc::create(tracked, callfunc_selector(Tracked::done)), DelayTime::create(0.2f),
        CallFuncN::create(tracked, callfuncN_selector(Tracked::doneWith)), nullptr));
    frames(1);
    EXPECT_EQ(tracked->getPosition(), Point(51, 51));
    EXPECT_EQ(log, (std::vector<std::string> { "done" }));
    frames(10);
    EXPECT_EQ(log.size(), 1u);
    frames(3);
    EXPECT_EQ(log, (std::vector<std::string> { "done", "doneWith self" }));
    EXPECT_EQ(tracked->getNumberOfRunningActions(), 0u);

    // A sequence made only of instant members completes on its first step.
    int calls = 0;
    Node* node = addNode();
    node->runAction(Sequence::create(std::vector<FiniteTimeAction*> { CallFunc::create([&] { ++calls; }),
        MoveTo::create(0, Point(3, 4)), CallFunc::create([&] { ++calls; }) }));
    frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(node->getPosition(), Point(3, 4));
}

TEST_F(ActionTest, SequenceHandsLeftoverTimeToTheNextMember)
{
    Node* node = addNode();
    // One frame is now longer than the whole first move, which forces a leftover of 0.15 s.
    m_director->setAnimationInterval(0.25);
    node->runAction(
        Sequence::create(MoveTo::create(0.1f, Point(10, 0)), MoveTo::create(1.f, Point(110, 0)), nullptr));
    frames(1);
    // 0.1 s of the first move, then 0.15 s of the second.
    EXPECT_NEAR(node->getPositionX(), 10 + 100 * 0.15f, 1e-3f);
    frames(4);
    EXPECT_EQ(node->getPosition(), Point(110, 0));
}

TEST_F(ActionTest, EaseInOutShapesProgressAndEndsOnTarget)
{
    EXPECT_FLOAT_EQ(EaseInOut::ease(0.5f, 3), 0.5f);
    // With rate 2 the first half gives 0.5 * (2 * 0.25)^2 = 0.125, and the second half mirrors it:
    // 1 - 0.125 = 0.875.
    EXPECT_FLOAT_EQ(EaseInOut::ease(0.25f, 2), 0.125f);
    EXPECT_FLOAT_EQ(EaseInOut::ease(0.75f, 2), 0.875f);
    EXPECT_FLOAT_EQ(EaseInOut::ease(1.f, 2.5f), 1.f);
    Node* node = addNode();
    node->runAction(EaseInOut::create(MoveTo::create(1.f, Point(100, 0)), 2));
    // 15 frames are 0.25 s; eased, that is 0.125 of 100, so 12.5.
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 12.5f, 1e-3f);
    frames(50);
    EXPECT_EQ(node->getPosition(), Point(100, 0));
}

struct Zoomable : Node, ActionTweenDelegate {
    std::vector<std::pair<std::string, float>> values;
    void updateTweenAction(float value, const std::string& key) override { values.emplace_back(key, value); }
};

TEST_F(ActionTest, TweenHandsEveryStepToTheDelegateAndEndsOnTo)
{
    auto* zoom = new Zoomable();
    m_scene->addChild(zoom);
    zoom->release();
    zoom->runAction(ActionTween::create(0.1f, "zoomScale", 1.f, 2.5f));
    frames(10);
    // 0.1 s is 6 frames, one value each, although ten were stepped. The first is 1 + 1.5 / 6 =
    // 1.25, and the last must be 2.5 exactly.
    ASSERT_EQ(zoom->values.size(), 6u);
    EXPECT_EQ(zoom->values.front().first, "zoomScale");
    EXPECT_NEAR(zoom->values.front().second, 1.25f, 1e-4f);
    EXPECT_EQ(zoom->values.back().second, 2.5f);
}

TEST_F(ActionTest, RunningActionsRetainTheirTargetUntilDone)
{
    int deaths = 0;
    struct Mortal : Node {
        int* deaths;
        ~Mortal() override { ++*deaths; }
    };
    auto* mortal = new Mortal();
    mortal->deaths = &deaths;
    // Has to come before the release: until the action takes its reference, the one from new is
    // all that keeps the node alive.
    mortal->runAction(MoveBy::create(0.1f, Point(5, 0)));
    mortal->release(); // not in any scene: only the action keeps it
    // Half of the 6-frame move; the next 5 frames take it past the end, where the action lets go
    // and the destructor counts one death.
    frames(3);
    EXPECT_EQ(deaths, 0);
    frames(5);
    EXPECT_EQ(deaths, 1);
}

TEST_F(ActionTest, CallbacksMayStopActionsAndRemoveNodes)
{
    Node* node = addNode();
    Node* other = addNode();
    other->runAction(MoveBy::create(1.f, Point(100, 0)));
    // The callback stops every action of its node (its own sequence included) and
    // removes the node from the scene.
    node->runAction(Sequence::create(MoveBy::create(0.05f, Point(1, 0)), CallFuncN::create([&](Node* n) {
        // Called from inside the sequence being stepped, so stepping must survive losing the
        // current action, another target's action and the node's place in the scene in one
        // callback.
        n->stopAllActions();
        other->stopAllActions();
        n->removeFromParent();
    }),
        MoveBy::create(1.f, Point(100, 0)), nullptr));
    frames(10);
    EXPECT_EQ(m_scene->getChildrenCount(), 1u);
    EXPECT_EQ(actions()->getTargetCount(), 0u);
    // The callback comes at about frame 3. Left running, other would be near 100 * 10 / 60 = 16.7
    // by now.
    EXPECT_LT(other->getPositionX(), 10.f);
}

TEST_F(ActionTest, PausedTargetsHoldAndRemoveAllActionsStopsEverything)
{
    Node* a = addNode();
    Node* b = addNode();
    // 60 units in 1 s is one unit per frame, so a position reads as the number of frames the node
    // was not paused.
    a->runAction(MoveBy::create(1.f, Point(60, 0)));
    b->runAction(MoveBy::create(1.f, Point(60, 0)));
    frames(6);
    a->pauseSchedulerAndActions();
    frames(6);
    EXPECT_NEAR(a->getPositionX(), 6.f, 1e-3f);
    EXPECT_NEAR(b->getPositionX(), 12.f, 1e-3f);
    a->resumeSchedulerAndActions();
    frames(6);
    EXPECT_NEAR(a->getPositionX(), 12.f, 1e-3f);
    // A node paused before it had any action keeps new actions paused.
    Node* idle = addNode();
    idle->pauseSchedulerAndActions();
    idle->runAction(MoveBy::create(1.f, Point(60, 0)));
    frames(3);
    EXPECT_EQ(idle->getPositionX(), 0.f);
    idle->resumeSchedulerAndActions();
    frames(3);
    EXPECT_NEAR(idle->getPositionX(), 3.f, 1e-4f);
    actions()->removeAllActions();
    frames(6);
    // b moved for 6 + 6 + 6 + 3 + 3 = 24 frames before everything was stopped; the last 6 add
    // nothing.
    EXPECT_NEAR(b->getPositionX(), 24.f, 1e-3f);
    EXPECT_EQ(actions()->getTargetCount(), 0u);
}

TEST_F(ActionTest, SpawnAndRepeatForever)
{
    Node* node = addNode();
    node->runAction(
        Spawn::create(MoveBy::create(0.5f, Point(10, 0)), MoveBy::create(0.25f, Point(0, 10)), nullptr));
    frames(60);
    // Both moves start from the same position and each sets it whole: the last one wins.
    EXPECT_EQ(node->getPosition(), Point(10, 0));

    Node* spinner = addNode();
    Action* forever = spinner->runAction(RepeatForever::create(
        Sequence::create(MoveTo::create(0.1f, Point(10, 0)), MoveTo::create(0.1f, Point(0, 0)), nullptr)));
    // A round trip takes 12 frames, so 66 frames are five trips and 6 frames more, the end of the
    // outward move at x = 10.
    frames(66);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 1u);
    EXPECT_NEAR(spinner->getPositionX(), 10.f, 1e-3f);
    spinner->stopAction(forever);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsStartedDuringAFrameWaitForTheNextOne)
{
    Node* node = addNode();
    Node* late = addNode();
    // Starts an action on another node while this frame's actions are being stepped; its first
    // step, one unit, comes in the following frame.
    node->runAction(CallFunc::create([&] { late->runAction(MoveBy::create(1.f, Point(60, 0))); }));
    frames(1);
    EXPECT_EQ(late->getPositionX(), 0.f);
    frames(1);
    EXPECT_NEAR(late->getPositionX(), 1.f, 1e-4f);
}

} // namespace
