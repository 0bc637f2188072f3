/*
 * Checks when the scheduler calls back and with what elapsed time: one-shot, repeating and
 * interval timers, per-frame updates, pausing, ordering, and changes made from inside callbacks.
 * Most tests create targets with makeTarget, schedule them, step the director with frames() and
 * count what each target recorded. The fixture keeps those targets alive through a list reached by
 * way of s_current, which its SetUp fills in. The last test needs no fixture: it runs one whole
 * simulation several times and compares hashes of the resulting positions.
 */
#include "engine/director/DirectorFixture.h"

#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Point;
using engine::Scheduler;

class SchedulerTest;
// Lets the free function makeTarget reach the running test's list, so makeTarget may be called
// only from tests of this fixture, after SetUp.
SchedulerTest* s_current = nullptr;

class SchedulerTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        s_current = this;
    }
    void TearDown() override
    {
        // The scheduler does not retain its targets; the test owns them.
        for (engine::Ref* object : kept)
            object->release();
        DirectorFixture::TearDown();
    }

public:
    // Holds the reference that each target got from new; TearDown gives it back.
    std::vector<engine::Ref*> kept;
};

// A plain (non-node) target that records its calls.
struct Target : engine::Ref {
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::vector<float> dts;
    std::function<void()> onTick;
    void tick(float dt)
    {
        dts.push_back(dt);
        if (log)
            log->push_back(name);
        // Runs after the call has been recorded, so a callback that unschedules its own target is
        // still counted.
        if (onTick)
            onTick();
    }
    void other(float) { ++others; }
    // Shares dts with tick, so a target with both a timer and an update counts the two together.
    void update(float dt) override
    {
        dts.push_back(dt);
        if (log)
            log->push_back(name + ".update");
    }
    int others = 0;
};

Target* makeTarget(std::vector<std::string>* log = nullptr, const char* name = "")
{
    auto* target = new Target();
    target->log = log;
    target->name = name;
    s_current->kept.push_back(target);
    return target;
}

TEST_F(SchedulerTest, RepeatZeroRunsExactlyOnceOnALaterFrame)
{
    Target* outside = makeTarget();
    Target* inside = makeTarget();
    // Scheduled from inside a callback (as the restart handler does) and between frames.
    Target* trigger = makeTarget();
    trigger->onTick
        = [&] { scheduler()->scheduleSelector(schedule_selector(Target::tick), inside, 0, 0, 0, false); };
    // The last four arguments are the interval, the repeat count, the delay and whether to start
    // paused.
    scheduler()->scheduleSelector(schedule_selector(Target::tick), trigger, 0, 0, 0, false);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), outside, 0, 0, 0, false);
    frames(1);
    EXPECT_EQ(outside->dts.size(), 1u);
    // The trigger ran in this frame and added the timer while the scheduler was working through
    // its callbacks; the addition must wait for the next frame.
    EXPECT_EQ(inside->dts.size(), 0u); // not in the frame that scheduled it
    frames(4);
    EXPECT_EQ(outside->dts.size(), 1u);
    EXPECT_EQ(inside->dts.size(), 1u);
    EXPECT_FALSE(scheduler()->isScheduled(schedule_selector(Target::tick), inside));
}

TEST_F(SchedulerTest, RepeatNRunsNPlusOneTimesAfterTheDelay)
{
    Target* target = makeTarget();
    scheduler()->scheduleSelector(schedule_selector(Target::tick), target, 0, 2, 0.05f, false);
    frames(2);
    EXPECT_EQ(target->dts.size(), 0u); // 2/60 s < 0.05 s
    frames(10);
    // A repeat count of 2 means the first call plus two more. With interval 0 they fall in
    // consecutive frames, the third, fourth and fifth.
    ASSERT_EQ(target->dts.size(), 3u);
    // The first call reports all the time since scheduling, delay included, not just the last
    // frame's step.
    EXPECT_NEAR(target->dts[0], 3.f / 60.f, 1e-5f);
}

TEST_F(SchedulerTest, IntervalTimerFiresAtMostOncePerFrameWithTheElapsedTime)
{
    Target* slow = makeTarget();
    Target* quick = makeTarget();
    Target* sixtieth = makeTarget();
    m_director->setAnimationInterval(0.1); // 10 frames per second
    scheduler()->scheduleSelector(schedule_selector(Target::tick), slow, 0.5f, false);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), quick, 0.01f, false);
    frames(10);
    // At 0.1 s a frame, 0.5 s is reached at the fifth and the tenth frame.
    ASSERT_EQ(slow->dts.size(), 2u);
    EXPECT_NEAR(slow->dts[0], 0.5f, 1e-4f);
    // Ten periods of 0.01 s fit in one frame, yet they are merged into one call that reports the
    // whole 0.1 s.
    EXPECT_EQ(quick->dts.size(), 10u); // never twice in one frame
    EXPECT_NEAR(quick->dts[3], 0.1f, 1e-5f);

    // Intervals that round to a 60 Hz frame (0.0167 s, 1/60 s) fire every frame.
    m_director->setAnimationInterval(1.0 / 60.0);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), sixtieth, 0.0167f, false);
    scheduler()->scheduleSelector(schedule_selector(Target::other), sixtieth, 1.f / 60.f, false);
    frames(120);
    // 0.0167 is slightly more than 1/60, so a strict comparison would find the timer not yet due
    // after one frame and fire it about every second frame, giving some 60 calls instead of 120.
    EXPECT_EQ(sixtieth->dts.size(), 120u);
    EXPECT_EQ(sixtieth->others, 120);
}

TEST_F(SchedulerTest, UnscheduleInsideItsOwnCallbackAndRescheduleDoNotDoubleRun)
{
    Target* self = makeTarget();
    self->onTick = [&] { scheduler()->unscheduleSelector(schedule_selector(Target::tick), self); };
    scheduler()->scheduleSelector(schedule_selector(Target::tick), self, 0, false);
    frames(3);
    EXPECT_EQ(self->dts.size(), 1u);

    // Re-scheduling from inside the callback (a touch end restarting a glide) and from
    // outside only changes the interval.
    Target* again = makeTarget();
    again->onTick = [&] { scheduler()->scheduleSelector(schedule_selector(Target::tick), again, 0, false); };
    scheduler()->scheduleSelector(schedule_selector(Target::tick), again, 0, false);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), again, 0, false);
    frames(3);
    // Scheduling a selector that is already scheduled adds no second timer; a duplicate would have
    // given more than three calls.
    EXPECT_EQ(again->dts.size(), 3u);

    // Unschedule and schedule again inside the callback: the new timer waits a frame.
    Target* restart = makeTarget();
    restart->onTick = [&] {
        scheduler()->unscheduleSelector(schedule_selector(Target::tick), restart);
        scheduler()->scheduleSelector(schedule_selector(Target::tick), restart, 0, false);
    };
    scheduler()->scheduleSelector(schedule_selector(Target::tick), restart, 0, false);
    frames(4);
    // Exactly one call a frame: the replacement neither runs in the frame that created it nor
    // misses the next one.
    EXPECT_EQ(restart->dts.size(), 4u);
}

TEST_F(SchedulerTest, PauseAndResumeTarget)
{
    Target* target = makeTarget();
    scheduler()->scheduleSelector(schedule_selector(Target::tick), target, 0.1f, false);
    scheduler()->scheduleUpdateForTarget(target, 0, false);
    frames(3); // update ×3, timer not yet due
    scheduler()->pauseTarget(target);
    EXPECT_TRUE(scheduler()->isTargetPaused(target));
    frames(30);
    // All three come from update. The timer stands at 3/60 = 0.05 s when the pause begins and must
    // still stand there after it.
    EXPECT_EQ(target->dts.size(), 3u);
    scheduler()->resumeTarget(target);
    frames(2); // update ×2; the paused time did not count towards the timer
    EXPECT_EQ(target->dts.size(), 5u);
    frames(1); // the sixth active frame: 0.1 s
    // The sixth active frame brings the timer to 6/60 = 0.1 s, so this one frame adds both an
    // update and a tick: 5 + 2 = 7.
    EXPECT_EQ(target->dts.size(), 7u);
}

TEST_F(SchedulerTest, OrderUpdatesByPriorityThenTimersInSchedulingOrder)
{
    std::vector<std::string> log;
    Target* a = makeTarget(&log, "a");
    Target* b = makeTarget(&log, "b");
    Target* c = makeTarget(&log, "c");
    scheduler()->scheduleSelector(schedule_selector(Target::tick), c, 0, false);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), a, 0, false);
    scheduler()->scheduleUpdateForTarget(b, 5, false);
    scheduler()->scheduleUpdateForTarget(c, -1, false);
    scheduler()->scheduleUpdateForTarget(a, 5, false);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), b, 0, false);
    frames(1);
    // Updates come first, lowest priority value first, so c (-1) leads and b precedes a because
    // both have 5 and b was scheduled earlier. The timers follow in scheduling order, though
    // timers and updates were scheduled interleaved.
    EXPECT_EQ(log, (std::vector<std::string> { "c.update", "b.update", "a.update", "c", "a", "b" }));
}

TEST_F(SchedulerTest, CallbacksMayDestroyTheirTargetOrOthers)
{
    // A node removed (and so destroyed) inside its own callback, and another target
    // unscheduled by an earlier callback in the same frame.
    struct Doomed : Node {
        int ticks = 0;
        void tick(float)
        {
            // Counted before the removal, because the removal may destroy this object and its
            // members must not be touched afterwards.
            ++ticks;
            removeFromParentAndCleanup(false);
        }
    };
    auto* doomed = new Doomed();
    m_scene->addChild(doomed);
    // Leaves the scene with the only reference, so removal inside tick destroys the node during
    // its own callback. As that removal asks for no cleanup, destruction alone must detach the
    // timer.
    doomed->release();
    doomed->schedule(schedule_selector(Doomed::tick));
    Target* victim = makeTarget();
    Target* killer = makeTarget();
    killer->onTick = [&] { scheduler()->unscheduleAllForTarget(victim); };
    // Scheduled before the victim and so called before it. The victim is due in the same frame,
    // and zero calls prove that it is skipped at once.
    scheduler()->scheduleSelector(schedule_selector(Target::tick), killer, 0, false);
    scheduler()->scheduleSelector(schedule_selector(Target::tick), victim, 0, false);
    frames(3);
    EXPECT_EQ(victim->dts.size(), 0u);
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);

    // A plain target deleted while scheduled is forgotten.
    auto* gone = new Target();
    scheduler()->scheduleSelector(schedule_selector(Target::tick), gone, 0, false);
    scheduler()->scheduleUpdateForTarget(gone, 0, false);
    delete gone;
    // There is no expectation to check: the test passes if these frames run without calling into
    // the deleted object.
    frames(2);
}

TEST_F(SchedulerTest, SelectorsOfClassesWithRefAsASecondBaseReachTheRightObject)
{
    // The host's shape: the application base first, the Ref base second.
    struct FirstBase {
        virtual ~FirstBase() = default;
        int padding[7] = {};
    };
    // The Ref part lies behind FirstBase, so a Ref pointer to a Host differs from the Host's own
    // address. The call must convert it back; self records the true address, and tick counts only
    // if this matches it.
    struct Host : FirstBase, engine::Ref {
        int ticks = 0;
        Host* self = this;
        void tick(float)
        {
            if (self == this)
                ++ticks;
        }
    } host;
    scheduler()->scheduleSelector(schedule_selector(Host::tick), &host, 0, 0, 0, false);
    frames(3);
    EXPECT_EQ(host.ticks, 1);
}

TEST_F(SchedulerTest, ScriptEntriesCallTheHookUntilUnscheduled)
{
    std::vector<std::pair<int, float>> calls;
    // The hook the script glue installed goes back afterwards: later tests rely on it.
    auto installed
        = Scheduler::setScriptCallHook([&](int handler, float dt) { calls.emplace_back(handler, dt); });
    unsigned every = scheduler()->scheduleScriptFunc(7, 0, false);
    unsigned paused = scheduler()->scheduleScriptFunc(8, 0, true);
    // Zero is not a valid entry id, and ids must differ so that one entry can be stopped without
    // touching another.
    EXPECT_NE(every, 0u);
    EXPECT_NE(every, paused);
    frames(2);
    scheduler()->unscheduleScriptEntry(every);
    frames(2);
    // Restored before the assertions, since a failed ASSERT leaves the test at once. The temporary
    // hook also refers to the local calls vector and must not outlive it.
    Scheduler::setScriptCallHook(std::move(installed));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, 7);
    EXPECT_NEAR(calls[0].second, 1.f / 60.f, 1e-6f);
}

// Nodes moved by actions, interval timers and per-frame callbacks; a hash of every
// position after a fixed number of fixed steps.
std::uint64_t simulate()
{
    // Resetting here and again at the end gives each run the same starting state and leaves
    // nothing behind for later tests.
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    // Takes the wall clock out of the result: each frame advances by the same step however long it
    // really took.
    director->setFixedTimeStep(true);
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    struct Walker : Node {
        float speed = 0;
        void step(float dt) { setPosition(getPosition() + Point(speed * dt, -speed * dt * 0.5f)); }
    };
    std::vector<Node*> nodes;
    for (int i = 0; i < 50; ++i) {
        auto* walker = new Walker();
        // Every seventh walker has speed 0 and is moved by its actions alone; the others have a
        // timer and actions changing the same position, so the result also depends on the order in
        // which the two run.
        walker->speed = static_cast<float>(i % 7) * 3.5f;
        walker->setPosition(Point(static_cast<float>(i), static_cast<float>(i * 2)));
        scene->addChild(walker, i % 3);
        walker->release();
        // Odd walkers step each frame and even ones every 0.05 s, so both kinds of timer are part
        // of the hash.
        walker->schedule(schedule_selector(Walker::step), i % 2 ? 0.f : 0.05f);
        // Durations differ from node to node, so the actions end in different frames; the longest
        // sequence takes 0.3 + 0.49 + 0.2 = 0.99 s.
        walker->runAction(engine::Sequence::create(
            engine::MoveBy::create(0.3f + 0.01f * static_cast<float>(i), Point(40, 10)),
            engine::MoveTo::create(0.2f, Point(5, 5)), nullptr));
        nodes.push_back(walker);
    }
    for (int frame = 0; frame < 90; ++frame)
        director->mainLoop();
    std::uint64_t hash = 1469598103934665603ull;
    for (Node* node : nodes) {
        Point p = node->getPosition();
        unsigned char bytes[sizeof p];
        // Hashes the raw bytes, so even a difference in the last bit of a float counts.
        std::memcpy(bytes, &p, sizeof p);
        for (unsigned char byte : bytes)
            hash = (hash ^ byte) * 1099511628211ull;
    }
    // Comes after the hashing because the nodes are held by the scene, and the collected pointers
    // are not retained.
    director->reset();
    return hash;
}

TEST(SchedulerDeterminism, SamePositionsOnEveryRunUnderTheFixedStep)
{
    // Runs are compared with each other and not with a stored number, so differences in
    // floating-point results between platforms do not matter.
    std::uint64_t first = simulate();
    EXPECT_EQ(first, simulate());
    EXPECT_EQ(first, simulate());
}

} // namespace
