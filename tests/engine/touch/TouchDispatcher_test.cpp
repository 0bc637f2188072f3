/*
 * Feeds made-up touches to the touch dispatcher and checks which handlers hear them and in what
 * order, mostly by comparing a shared log or a counter. Targeted handlers are offered a new touch
 * in ascending priority. Returning true from touchBegan claims it, which brings the later moves
 * and the end or cancel, and a claim by a swallowing handler stops the offer there. The handlers
 * are plain structs, layers that register through their touch settings, and a node registered by
 * hand. An id ties the calls for one touch together, from began to ended or cancelled.
 */
#include "engine/director/DirectorFixture.h"

#include "engine/scene/Layer.h"
#include "engine/touch/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace engine;

// Supplies touches() and m_scene, the running scene that layers and nodes are added to.
class TouchTest : public testsupport::DirectorFixture { };

// A plain (non-Ref) targeted handler that logs what it sees.
struct Handler : TargetedTouchDelegate {
    // The log is borrowed, not owned, so it must outlive the handler; the tests declare it first.
    Handler(std::vector<std::string>* logTo, std::string handlerName, bool claims)
        : log(logTo)
        , name(std::move(handlerName))
        , claim(claims)

    {
    }
    bool touchBegan(Touch* touch, Event*) override
    {
        // Logged before the hook runs, so the entry stands even when the hook changes the
        // registrations.
        log->push_back(name + " began " + std::to_string(touch->getID()));
        if (onBegan)
            onBegan();
        return claim;
    }
    void touchMoved(Touch*, Event*) override { log->push_back(name + " moved"); }
    void touchEnded(Touch*, Event*) override
    {
        log->push_back(name + " ended");
        if (onEnded)
            onEnded();
    }
    void touchCancelled(Touch*, Event*) override { log->push_back(name + " cancelled"); }
    // Handlers in a test share one log, which makes the order between them visible.
    std::vector<std::string>* log;
    std::string name;
    bool claim;
    // Optional hooks run inside the callbacks. Calling an empty std::function throws, hence the
    // checks before each call.
    std::function<void()> onBegan, onEnded;
};

TEST_F(TouchTest, PriorityOrderTiesInRegistrationOrderAndSwallowing)
{
    std::vector<std::string> log;
    Handler late(&log, "late", true), first(&log, "first", false), second(&log, "second", true),
        third(&log, "third", true), never(&log, "never", true);
    // Registered first but with a higher number than three of the others, so priority has to
    // outrank registration order.
    touches()->addTargetedDelegate(&late, 1, true);
    touches()->addTargetedDelegate(&first, -129, true); // declines: the touch goes on
    touches()->addTargetedDelegate(&second, 0, false); // claims without swallowing
    touches()->addTargetedDelegate(&third, 0, true); // claims and swallows
    touches()->addTargetedDelegate(&never, 5, true);
    touches()->addTargetedDelegate(&third, 0, true); // already registered: ignored
    touches()->touchBeganAt(1, { 5, 5 });
    touches()->touchMovedAt(1, { 6, 6 });
    touches()->touchEndedAt(1, { 6, 6 });
    // The swallowing claim by third at 0 keeps the touch from late at 1 and never at 5. The move
    // and end then go only to second and third, because first declined.
    EXPECT_EQ(log,
        (std::vector<std::string> { "first began 1", "second began 1", "third began 1", "second moved",
            "third moved", "second ended", "third ended" }));
}

TEST_F(TouchTest, OnlyClaimantsSeeMovesAndEndsOfTheirOwnTouches)
{
    std::vector<std::string> log;
    struct Picky : Handler {
        using Handler::Handler;
        bool touchBegan(Touch* touch, Event* event) override
        {
            // Called only to log; its return value is dropped and the id decides the claim.
            Handler::touchBegan(touch, event);
            return touch->getID() == 2;
        }
    };
    Picky picky(&log, "picky", false);
    touches()->addTargetedDelegate(&picky, 0, true);
    const int ids[] = { 1, 2 };
    const Point points[] = { { 1, 1 }, { 2, 2 } };
    touches()->handleTouchesBeginInPoints(2, ids, points);
    touches()->handleTouchesMoveInPoints(2, ids, points);
    touches()->touchCancelledAt(2, { 2, 2 });
    // Touch 1 was never claimed, so its end logs nothing, but it must still arrive for the active
    // count to fall to 0.
    touches()->touchEndedAt(1, { 1, 1 });
    // Both touches moved, yet only the claimed touch 2 produces a "picky moved".
    EXPECT_EQ(log,
        (std::vector<std::string> { "picky began 1", "picky began 2", "picky moved", "picky cancelled" }));
    EXPECT_EQ(touches()->getActiveTouchCount(), 0u);
}

TEST_F(TouchTest, TheSameTouchObjectCarriesLocations)
{
    struct Keeper : TargetedTouchDelegate {
        Touch* kept = nullptr;
        std::vector<Touch*> seen;
        bool touchBegan(Touch* touch, Event*) override
        {
            kept = touch;
            // The pointer is read after the touch has ended, so the handler needs its own
            // reference; the release at the end of the test balances it.
            touch->retain();
            seen.push_back(touch);
            return true;
        }
        void touchMoved(Touch* touch, Event*) override { seen.push_back(touch); }
        void touchEnded(Touch* touch, Event*) override { seen.push_back(touch); }
    } keeper;
    touches()->addTargetedDelegate(&keeper, 0, true);
    touches()->touchBeganAt(3, { 10, 20 });
    touches()->touchMovedAt(3, { 15, 22 });
    touches()->touchMovedAt(3, { 18, 30 });
    touches()->touchEndedAt(3, { 18, 30 });
    ASSERT_EQ(keeper.seen.size(), 4u);
    for (Touch* touch : keeper.seen)
        EXPECT_EQ(touch, keeper.kept);
    EXPECT_EQ(keeper.kept->getStartLocation(), Point(10, 20));
    // The end reports the same point as the last move, and it too shifts current to previous, so
    // both are (18, 30) rather than (15, 22) and (18, 30).
    EXPECT_EQ(keeper.kept->getPreviousLocation(), Point(18, 30));
    EXPECT_EQ(keeper.kept->getLocation(), Point(18, 30));
    keeper.kept->release();
}

TEST_F(TouchTest, AddingAndRemovingDuringADispatchTakesEffectAfterIt)
{
    std::vector<std::string> log;
    Handler adder(&log, "adder", false), added(&log, "added", true), removed(&log, "removed", true);
    // Runs in the middle of the dispatch of touch 1, while the dispatcher is walking its handlers.
    adder.onBegan = [&] {
        touches()->addTargetedDelegate(&added, -10, true);
        touches()->removeDelegate(&removed);
    };
    touches()->addTargetedDelegate(&adder, 0, false);
    touches()->addTargetedDelegate(&removed, 1, true);
    touches()->touchBeganAt(1, { 0, 0 });
    touches()->touchEndedAt(1, { 0, 0 });
    touches()->touchBeganAt(2, { 0, 0 });
    // Although next in line, removed is already skipped for touch 1, while added has to wait for
    // touch 2. There it comes first at -10 and swallows, so adder is not asked again.
    EXPECT_EQ(log, (std::vector<std::string> { "adder began 1", "added began 2" }));
}

TEST_F(TouchTest, AHandlerMayRemoveItselfOrItsNodeInsideItsOwnCallback)
{
    std::vector<std::string> log;
    Handler quitter(&log, "quitter", true), next(&log, "next", true);
    // Leaves during its own ended callback; next must still get the end of the same touch.
    quitter.onEnded = [&] { touches()->removeDelegate(&quitter); };
    touches()->addTargetedDelegate(&quitter, 0, false);
    touches()->addTargetedDelegate(&next, 1, false);
    touches()->touchBeganAt(1, { 0, 0 });
    touches()->touchEndedAt(1, { 0, 0 });
    touches()->touchBeganAt(2, { 0, 0 });
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "quitter began 1", "next began 1", "quitter ended", "next ended", "next began 2" }));

    // A touch layer that removes itself from the scene (and so dies) while handling.
    struct Button : Layer {
        int* began;
        bool touchBegan(Touch*, Event*) override
        {
            // Counts before the removal, since the scene holds the last reference the test leaves
            // and no member may be used after it.
            ++*began;
            removeFromParentAndCleanup(true);
            return true;
        }
    };
    int began = 0;
    auto* button = new Button();
    button->began = &began;
    button->init();
    button->setTouchMode(TouchMode::OneByOne);
    button->setTouchEnabled(true);
    m_scene->addChild(button);
    // Leaves the scene as the button's owner, so removing it from there lets it die.
    button->release();
    touches()->touchBeganAt(5, { 1, 1 });
    // The button claimed touch 5 but is gone by now, so this end has to pass without reaching it.
    touches()->touchEndedAt(5, { 1, 1 });
    touches()->touchBeganAt(6, { 1, 1 });
    EXPECT_EQ(began, 1); // the destroyed button is no longer asked
}

TEST_F(TouchTest, LayerRegistersWhileEnabledAndRunningOnly)
{
    struct Pad : Layer {
        std::vector<std::string> log;
        bool touchBegan(Touch*, Event*) override
        {
            log.push_back("targeted");
            return true;
        }
        void touchesBegan(const std::vector<Touch*>& t, Event*) override
        {
            log.push_back("standard " + std::to_string(t.size()));
        }
    };
    auto* pad = new Pad();
    pad->init();
    pad->setTouchEnabled(true);
    // Enabled but not yet in the running scene, so there is no registration. The cast picks the
    // targeted interface, which is the one being asked about.
    EXPECT_FALSE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(pad)));
    m_scene->addChild(pad);
    const int ids[] = { 1, 2 };
    const Point points[] = { { 1, 1 }, { 2, 2 } };
    touches()->handleTouchesBeginInPoints(2, ids, points); // all-at-once by default
    touches()->handleTouchesEndInPoints(2, ids, points);
    // Changing the mode while enabled and running swaps the registration, so touch 3 arrives
    // through touchBegan.
    pad->setTouchMode(TouchMode::OneByOne);
    touches()->touchBeganAt(3, { 1, 1 });
    touches()->touchEndedAt(3, { 1, 1 });
    pad->setTouchEnabled(false);
    touches()->touchBeganAt(4, { 1, 1 });
    touches()->touchEndedAt(4, { 1, 1 });
    pad->setTouchEnabled(true);
    pad->retain();
    pad->removeFromParent();
    touches()->touchBeganAt(5, { 1, 1 });
    touches()->touchEndedAt(5, { 1, 1 });
    // Two touches in one batch give a single "standard 2". Touch 4 came while disabled and touch 5
    // after the removal, so neither leaves an entry.
    EXPECT_EQ(pad->log, (std::vector<std::string> { "standard 2", "targeted" }));
    EXPECT_FALSE(touches()->isRegistered(static_cast<TargetedTouchDelegate*>(pad)));
    // Balances the retain above; the second release gives up the reference from new.
    pad->release();
    pad->release();
}

TEST_F(TouchTest, OneByOneLayersClaimAtTheirPriorityAndSwallow)
{
    struct Claimer : Layer {
        std::vector<std::string>* log;
        std::string name;
        bool touchBegan(Touch*, Event*) override
        {
            log->push_back(name);
            return true;
        }
    };
    std::vector<std::string> log;
    // Builds a layer that only the scene owns; the returned pointer stays valid as long as the
    // layer remains a child.
    auto make = [&](const char* name, int priority) {
        auto* layer = new Claimer();
        layer->init();
        layer->log = &log;
        layer->name = name;
        layer->setTouchMode(TouchMode::OneByOne);
        layer->setTouchPriority(priority);
        layer->setTouchEnabled(true);
        m_scene->addChild(layer);
        layer->release();
        return layer;
    };
    make("zero", 0);
    Claimer* early = make("early", -1);
    make("also zero", 0);
    touches()->touchBeganAt(1, { 1, 1 });
    // Takes effect on a layer that is already registered. Touch 1 stopped at early; touch 2 passes
    // on to zero, which swallows it before "also zero", registered later at the same priority.
    early->setSwallowsTouches(false);
    touches()->touchBeganAt(2, { 1, 1 });
    EXPECT_EQ(log, (std::vector<std::string> { "early", "early", "zero" }));
}

TEST_F(TouchTest, NodeHandlersOutsideTheSceneOrDestroyedHearNothing)
{
    // A node registered by hand (as a menu does at creation) gets touches only while it
    // is in the running scene, and is dropped when destroyed.
    struct NodeHandler : Node, TargetedTouchDelegate {
        int* count;
        bool touchBegan(Touch*, Event*) override
        {
            ++*count;
            // Declining keeps each touch to a single call, so the tests need not send ends.
            return false;
        }
    };
    int count = 0;
    auto* node = new NodeHandler();
    node->count = &count;
    // Registered before the node has a parent, so the dispatcher itself must hold touches back
    // until it is in the scene.
    touches()->addTargetedDelegate(node, 1, true);
    touches()->touchBeganAt(1, { 0, 0 });
    EXPECT_EQ(count, 0);
    m_scene->addChild(node);
    touches()->touchBeganAt(2, { 0, 0 });
    EXPECT_EQ(count, 1);
    node->removeFromParent();
    touches()->touchBeganAt(3, { 0, 0 });
    EXPECT_EQ(count, 1);
    // After removeFromParent only the reference from new is left, so the node can be deleted
    // directly. The test never calls removeDelegate: destruction alone must end the registration.
    delete node;
    touches()->touchBeganAt(4, { 0, 0 });
    EXPECT_EQ(count, 1);
}

TEST_F(TouchTest, PixelEntryPointsWithoutAViewTakeValuesAsPoints)
{
    struct Where : TargetedTouchDelegate {
        Point at;
        bool touchBegan(Touch* touch, Event*) override
        {
            at = touch->getLocation();
            return false;
        }
    } where;
    touches()->addTargetedDelegate(&where, 0, false);
    const int id = 9;
    const float x = 12.5f, y = 40.f;
    // Takes parallel arrays of ids, x and y; with a count of 1, the addresses of single values
    // serve as arrays.
    touches()->handleTouchesBegin(1, &id, &x, &y);
    // Both values are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(where.at, Point(12.5f, 40.f));
}

} // namespace
