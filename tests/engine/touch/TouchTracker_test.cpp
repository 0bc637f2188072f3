#include "engine/director/DirectorFixture.h"

#include "engine/renderer/GLView.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchTracker.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

class TouchTrackerTest : public testsupport::DirectorFixture { };

// Claims every touch and keeps it in a tracker, as a widget does, but hears nothing
// after began: the ends it misses are what dropEndedTouches is for.
struct Keeper : TargetedTouchDelegate {
    TouchTracker tracker;
    bool touchBegan(Touch* touch, Event*) override
    {
        tracker.track(touch);
        return true;
    }
};

TEST_F(TouchTrackerTest, TracksRetainedTouchesAndDropsOnlyTheOnesThatEnded)
{
    Keeper keeper;
    touches()->addTargetedDelegate(&keeper, 0, false);
    touches()->touchBeganAt(1, { 10, 10 });
    touches()->touchBeganAt(2, { 20, 20 });
    ASSERT_EQ(keeper.tracker.count(), 2u);
    Touch* first = keeper.tracker.touchAt(0);
    EXPECT_EQ(first->getID(), 1);
    EXPECT_FALSE(keeper.tracker.track(first)); // already tracked
    EXPECT_FALSE(first->hasEnded());

    keeper.tracker.setDragging(true);
    keeper.tracker.setTouchMoved(true);
    keeper.tracker.setTouchLength(12.f);
    touches()->removeDelegate(&keeper); // from now on it hears no end
    touches()->touchEndedAt(1, { 10, 10 });
    EXPECT_TRUE(first->hasEnded()); // kept alive by the tracker, known to be over
    EXPECT_EQ(keeper.tracker.dropEndedTouches(), 1u);
    EXPECT_EQ(keeper.tracker.count(), 1u);
    EXPECT_TRUE(keeper.tracker.isTouchMoved()); // a finger is still down: state kept

    touches()->touchCancelledAt(2, { 20, 20 });
    EXPECT_EQ(keeper.tracker.dropEndedTouches(), 1u);
    EXPECT_TRUE(keeper.tracker.empty());
    EXPECT_FALSE(keeper.tracker.isDragging());
    EXPECT_FALSE(keeper.tracker.isTouchMoved());
    EXPECT_EQ(keeper.tracker.getTouchLength(), 0.f);
}

TEST_F(TouchTrackerTest, ResetReleasesEveryTouchAndClearsTheDrag)
{
    auto* touch = new Touch(3);
    {
        TouchTracker tracker;
        EXPECT_TRUE(tracker.track(touch));
        EXPECT_EQ(touch->getReferenceCount(), 2u);
        tracker.setDragging(true);
        tracker.reset();
        EXPECT_EQ(touch->getReferenceCount(), 1u);
        EXPECT_FALSE(tracker.isDragging());
        EXPECT_FALSE(tracker.untrack(touch));
        tracker.track(touch);
    } // the destructor lets go too
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();
}

// A pinch's second finger lifting leaves the first one's drag state alone; the last one
// lifting clears it; a touch that is not tracked changes nothing.
TEST_F(TouchTrackerTest, FinishClearsTheDragOnlyWhenTheLastFingerLifts)
{
    auto* a = new Touch(4);
    auto* b = new Touch(5);
    auto* stranger = new Touch(6);
    {
        TouchTracker tracker;
        tracker.track(a);
        tracker.startDrag(Point(3, 4));
        EXPECT_TRUE(tracker.isDragging());
        EXPECT_FALSE(tracker.isTouchMoved());
        EXPECT_EQ(tracker.getTouchPoint(), Point(3, 4));
        tracker.setTouchMoved(true);
        tracker.track(b);
        tracker.startPinch(Point(5, 6), 20.f);
        EXPECT_FALSE(tracker.isDragging());
        EXPECT_EQ(tracker.getTouchLength(), 20.f);

        EXPECT_FALSE(tracker.finish(stranger));
        EXPECT_EQ(tracker.count(), 2u);
        EXPECT_TRUE(tracker.finish(b));
        EXPECT_EQ(b->getReferenceCount(), 1u);
        EXPECT_TRUE(tracker.isTouchMoved());
        EXPECT_EQ(tracker.getTouchLength(), 20.f);
        EXPECT_TRUE(tracker.finish(a));
        EXPECT_TRUE(tracker.empty());
        EXPECT_FALSE(tracker.isTouchMoved());
        EXPECT_EQ(tracker.getTouchLength(), 0.f);
        EXPECT_FALSE(tracker.finish(a));
    }
    for (Touch* t : { a, b, stranger }) {
        EXPECT_EQ(t->getReferenceCount(), 1u);
        t->release();
    }
}

TEST_F(TouchTrackerTest, InchesFollowTheDirectorsGlView)
{
    GLView* view = GLView::getInstance();
    view->setFrameSize(960, 1440);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll); // 1.5 px per point
    view->setDPI(240.f);
    m_director->setOpenGLView(view);
    EXPECT_FLOAT_EQ(TouchTracker::pointsToInches(160.f), 1.f); // 160 pt = 240 px
    EXPECT_FLOAT_EQ(TouchTracker::pointsToInches(-16.f), -0.1f);
    m_director->setOpenGLView(nullptr);
    GLView::destroyInstance();
}

} // namespace
