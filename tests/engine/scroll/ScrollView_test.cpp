// The engine scroll view under real touches through the dispatcher and frames at the
// fixed step; clipping checked by pixels of a headless surface.
#include "engine/director/DirectorFixture.h"

#include "engine/base/SortedArray.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scroll/ScrollView.h"
#include "engine/scroll/TableViewCell.h"
#include "engine/touch/Touch.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace engine;

// Records every did-scroll (the offset it saw) and did-zoom.
struct Recorder : ScrollViewDelegate {
    std::vector<Point> offsets;
    int zooms = 0;
    void scrollViewDidScroll(ScrollView* view) override { offsets.push_back(view->getContentOffset()); }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
};

class ScrollViewTest : public testsupport::DirectorFixture {
protected:
    // A 200 x 200 view at (100, 100) over 600 x 600 content; the GL view at 1:1 and
    // 160 DPI, so a drag starts after 7 points.
    ScrollView* makeView(ScrollViewDirection direction = kScrollViewDirectionBoth)
    {
        GLView::getInstance()->setDPI(160.f);
        ScrollView* view = ScrollView::create(Size(200, 200));
        view->setPosition(Point(100, 100));
        view->setContentSize(Size(600, 600));
        view->setDirection(direction);
        view->setDelegate(&m_recorder);
        m_scene->addChild(view);
        return view;
    }

    // One finger from `from`, moved by `by` in `steps` equal steps (not lifted).
    Point drag(Point from, Point by, int steps = 4, int id = 1)
    {
        touches()->touchBeganAt(id, from);
        for (int i = 1; i <= steps; ++i)
            touches()->touchMovedAt(id, from + by * (static_cast<float>(i) / static_cast<float>(steps)));
        return from + by;
    }

    Recorder m_recorder;
};

TEST_F(ScrollViewTest, DragsFollowTheDirectionAfterTheThreshold)
{
    struct Case {
        ScrollViewDirection direction;
        Point expected; // offset after a drag of (40, 40) in 4 steps: the first step only starts it
    };
    const Case cases[] = {
        { kScrollViewDirectionNone, { 0, 0 } },
        { kScrollViewDirectionHorizontal, { 30, 0 } },
        { kScrollViewDirectionVertical, { 0, 30 } },
        { kScrollViewDirectionBoth, { 30, 30 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        ScrollView* view = makeView(c.direction);
        touches()->touchBeganAt(1, { 150, 150 });
        touches()->touchMovedAt(1, { 153, 154 }); // 5 points: short of 0.04375 inch
        EXPECT_FALSE(view->isTouchMoved());
        Point end = drag({ 150, 150 }, { 40, 40 });
        EXPECT_EQ(view->getContentOffset(), c.expected);
        touches()->touchEndedAt(1, end);
        EXPECT_FALSE(view->isDragging());
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, TheThresholdIsInInchesOfTheScreen)
{
    GLView* gl = GLView::getInstance();
    gl->setFrameSize(1280, 1920);
    gl->setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll); // 2 pixels per point
    struct Case {
        float dpi, points;
        bool starts;
    };
    // 0.04375 inch: 7 points at 2 px/pt and 320 DPI, 3.5 points at 160 DPI.
    for (Case c : { Case { 320, 6.5f, false }, Case { 320, 7.5f, true }, Case { 160, 3.f, false },
             Case { 160, 4.f, true }, Case { 0, 4.f, true } }) {
        gl->setDPI(c.dpi);
        EXPECT_EQ(TouchTracker::reachesDragStart(c.points), c.starts) << c.dpi << " " << c.points;
        EXPECT_EQ(TouchTracker::reachesDragStart(-c.points), c.starts);
    }
    GLView::destroyInstance();
}

TEST_F(ScrollViewTest, TheDelegateHearsEveryOffsetChangeIncludingAnimatedOnes)
{
    ScrollView* view = makeView();
    view->setContentOffset({ -10, -20 });
    ASSERT_EQ(m_recorder.offsets.size(), 1u);
    m_recorder.offsets.clear();
    view->setContentOffsetInDuration({ -110, -220 }, 0.15f);
    frames(12);
    ASSERT_GE(m_recorder.offsets.size(), 8u); // one per frame of the move, and its end
    EXPECT_EQ(m_recorder.offsets.back(), Point(-110, -220));
    for (std::size_t i = 1; i < m_recorder.offsets.size(); ++i)
        EXPECT_LE(m_recorder.offsets[i].y, m_recorder.offsets[i - 1].y);
    // A drag that starts stops an animated move.
    view->setContentOffsetInDuration({ 0, 0 }, 1.f);
    frames(2);
    Point end = drag({ 150, 150 }, { 0, 40 });
    Point held = view->getContentOffset();
    frames(30);
    EXPECT_EQ(view->getContentOffset(), held);
    touches()->touchEndedAt(1, end);
}

TEST_F(ScrollViewTest, BounceReleaseAndRelocation)
{
    ScrollView* view = makeView(kScrollViewDirectionVertical);
    view->setBounceable(false);
    Point end = drag({ 150, 110 }, { 0, 80 });
    EXPECT_EQ(view->getContentOffset().y, 0.f); // clamped at the top limit
    touches()->touchEndedAt(1, end);
    frames(20);

    view->setBounceable(true);
    end = drag({ 150, 110 }, { 0, 80 }); // 60 points over: beyond the 40-point inset
    EXPECT_EQ(view->getContentOffset().y, 60.f);
    touches()->touchEndedAt(1, end);
    frames(1);
    EXPECT_GT(view->getContentOffset().y, 50.f); // no glide: it only comes back
    frames(12);
    EXPECT_EQ(view->getContentOffset().y, 0.f);

    // Gliding on: the release carries the content on by the decaying last step.
    view->setContentOffset({ 0, -200 });
    view->setGlides(true);
    end = drag({ 150, 110 }, { 0, 80 });
    float released = view->getContentOffset().y;
    touches()->touchEndedAt(1, end);
    frames(10);
    EXPECT_GT(view->getContentOffset().y, released + 50.f);
}

TEST_F(ScrollViewTest, SecondFingerRefusedOnceMovingAndPinchZoomWithinBounds)
{
    ScrollView* view = makeView();
    Point end = drag({ 150, 150 }, { 0, 20 }, 2);
    EXPECT_EQ(view->getContentOffset().y, 10.f);
    touches()->touchBeganAt(2, { 250, 250 }); // refused: the drag has started
    touches()->touchMovedAt(1, end + Point(0, 10));
    EXPECT_EQ(view->getContentOffset().y, 20.f); // the first finger still drags alone
    touches()->touchEndedAt(1, end);
    touches()->touchEndedAt(2, { 250, 250 });
    frames(90);

    view->setMinScale(0.5f);
    view->setMaxScale(2.f);
    touches()->touchBeganAt(1, { 180, 200 });
    touches()->touchBeganAt(2, { 220, 200 });
    EXPECT_FALSE(view->isDragging());
    touches()->touchMovedAt(2, { 260, 200 }); // 40 -> 80 points apart
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.f);
    touches()->touchMovedAt(2, { 500, 200 }); // far beyond: clamped
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.f);
    EXPECT_GE(m_recorder.zooms, 1);
    touches()->touchEndedAt(1, { 180, 200 });
    touches()->touchEndedAt(2, { 500, 200 });

    // One spot for both fingers: no ratio, nothing changes.
    touches()->touchBeganAt(1, { 200, 200 });
    touches()->touchBeganAt(2, { 200, 200 });
    touches()->touchMovedAt(2, { 240, 200 });
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2.f);
    EXPECT_FALSE(std::isnan(view->getContentOffset().x));
    touches()->touchEndedAt(1, { 200, 200 });
    touches()->touchEndedAt(2, { 240, 200 });

    view->setZoomScaleInDuration(1.f, 0.15f);
    frames(12);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.f);
}

TEST_F(ScrollViewTest, LostEndsNeverLeaveTheViewRefusingTouches)
{
    struct Case {
        const char* what;
        void (*interrupt)(ScrollView*, Scene*);
    };
    const Case cases[] = {
        { "touches disabled",
            [](ScrollView* v, Scene*) {
                v->setTouchEnabled(false);
                v->setTouchEnabled(true);
            } },
        // Re-registering drops the dispatcher's claim: the end goes nowhere.
        { "priority changed", [](ScrollView* v, Scene*) { v->setTouchPriority(5); } },
        { "left the scene",
            [](ScrollView* v, Scene* s) {
                v->retain();
                v->removeFromParentAndCleanup(false);
                s->addChild(v);
                v->release();
            } },
        { "hidden", [](ScrollView* v, Scene*) { v->setVisible(false); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollView* view = makeView(kScrollViewDirectionVertical);
        Point end = drag({ 150, 110 }, { 0, 40 });
        ASSERT_TRUE(view->isTouchMoved());
        c.interrupt(view, m_scene);
        touches()->touchEndedAt(1, end);
        view->setVisible(true);
        frames(60);
        float before = view->getContentOffset().y;
        end = drag({ 150, 110 }, { 0, 40 });
        EXPECT_EQ(view->getContentOffset().y, before + 30.f);
        touches()->touchEndedAt(1, end);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ContainerReplacementKeepsViewChildrenAndVisibilityTest)
{
    ScrollView* view = makeView();
    Node* bar = Node::create();
    view->addChildToView(bar, 5, 9);
    Node* old = view->getContainer();
    old->retain();
    drain();
    view->setContainer(old); // the same one: kept as it is
    EXPECT_EQ(view->getContainer(), old);
    EXPECT_EQ(old->getParent(), view);
    Node* fresh = Node::create();
    view->setContainer(fresh);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(old->getReferenceCount(), 1u); // only this test holds it now
    old->release();
    EXPECT_EQ(fresh->getParent(), view);
    EXPECT_EQ(view->getChildByTag(9), bar);

    view->setContentSize(Size(600, 600));
    Node* item = Node::create();
    item->setContentSize(Size(10, 10));
    item->setPosition(Point(300, 300));
    view->addChild(item);
    EXPECT_EQ(item->getParent(), fresh);
    EXPECT_FALSE(view->isNodeVisible(item));
    view->setContentOffset({ -250, -250 });
    EXPECT_TRUE(view->isNodeVisible(item));
}

TEST_F(ScrollViewTest, ClipsToItsRectangleAndRestoresAnEnclosingOne)
{
    testsupport::HeadlessGL gl(400, 400);
    REQUIRE_GL(gl);
    // An outer view at (100, 100), 200 x 200; an inner one inside its content at view
    // (20, 20), 60 x 60, followed by a sibling that reaches beyond the outer view.
    ScrollView* outer = ScrollView::create(Size(200, 200));
    outer->setPosition(Point(100, 100));
    ScrollView* inner = ScrollView::create(Size(60, 60));
    inner->setPosition(Point(20, 20));
    inner->addChild(LayerColor::create({ 0, 0, 255, 255 }, 300, 300));
    outer->addChild(inner, 1);
    LayerColor* after = LayerColor::create({ 0, 255, 0, 255 }, 400, 20);
    after->setPosition(Point(100, 150));
    outer->addChild(after, 2);
    gl.beginFrame();
    outer->visit();
    const Color4B blue { 0, 0, 255, 255 }, green { 0, 255, 0, 255 }, black { 0, 0, 0, 255 };
    EXPECT_EQ(gl.pixel(130, 130), blue);
    EXPECT_EQ(gl.pixel(185, 130), black); // beyond the inner view
    EXPECT_EQ(gl.pixel(250, 260), green); // the sibling, inside the outer view
    EXPECT_EQ(gl.pixel(320, 260), black); // the sibling, beyond the outer view
    EXPECT_FALSE(gl.view()->isScissorEnabled());
}

TEST(TableViewCell, IndexIsTheObjectIdAndResetInvalidatesIt)
{
    TableViewCell* cell = TableViewCell::create();
    EXPECT_EQ(cell->getIdx(), TableViewCell::kInvalidIndex);
    EXPECT_FALSE(cell->hasValidIdx());
    cell->setIdx(7);
    EXPECT_EQ(cell->getObjectID(), 7u);
    cell->setObjectID(3);
    EXPECT_EQ(cell->getIdx(), 3u);
    cell->reset();
    EXPECT_EQ(cell->getIdx(), TableViewCell::kInvalidIndex);

    SortedArray* shown = SortedArray::create();
    for (unsigned index : { 5u, 1u, 3u }) {
        TableViewCell* c = TableViewCell::create();
        c->setIdx(index);
        shown->insertSortedObject(c);
    }
    EXPECT_EQ(static_cast<TableViewCell*>(shown->firstObject())->getIdx(), 1u);
    EXPECT_NE(shown->objectWithObjectID(3), nullptr);
    EXPECT_EQ(shown->objectWithObjectID(4), nullptr);
}

} // namespace
