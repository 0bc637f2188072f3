// The perspective carousel through its script module, driven by touches at world points.
#include "ext/support/PerspectiveWorld.h"

#include "ext/perspectiveCircleUi.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Four cards (tags 10..13) on a 200 x 100 carousel whose lower-left corner is the world
// origin: radius 100, ratio 0.5, step pi/2, one item's arc 157.08, an eighth of it 19.63.
// The move and click events are listed in `events`.
class PerspectiveCarouselTest : public testsupport::PerspectiveWorld {
protected:
    void SetUp() override
    {
        PerspectiveWorld::SetUp();
        run("events = {}; ring = perspectiveCircleUi:create(Size(200, 100)); ring:setPosition(Point(100, "
            "50));"
            "for i = 0, 3 do local card = perspectiveNode:create(CARD); card:setTag(10 + i);"
            "ring:addPersNode(card) end;"
            "ring:registorOnMove(function(v) events[#events + 1] = 'move ' .. v end);"
            "ring:registorOnClick(function(v) events[#events + 1] = 'click ' .. v end);"
            "scene:addChild(ring)");
    }
    // "x,y,z" of item i, rounded to 0.01.
    std::string item(int i)
    {
        std::ostringstream chunk;
        chunk << "local c = ring:getChildren(); for k = 0, c:count() - 1 do local n = c:objectAtIndex(k);"
              << "if n:getTag() == " << 10 + i << " then return string.format('%.2f,%.2f,%d',"
              << "n:getPositionX() + 0, n:getPositionY() + 0, n:getZOrder()) end end";
        std::string text = run(chunk.str());
        // -0.00 and 0.00 are the same place.
        for (std::size_t at; (at = text.find("-0.00")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    }
    std::string events() { return run("local e = table.concat(events, ','); events = {}; return e"); }
    void drag(float from, std::initializer_list<float> steps)
    {
        began(from, 50);
        float x = from;
        for (float step : steps) {
            x += step;
            moved(x, 50);
        }
        ended(x, 50);
    }
};

TEST_F(PerspectiveCarouselTest, ItemsStandOnTheEllipseHigherOnesHigherInZ)
{
    REQUIRE_GL(*m_gl);
    // Placed on entering the scene.
    EXPECT_EQ(item(0), "0.00,50.00,50");
    EXPECT_EQ(item(1), "100.00,100.00,100");
    EXPECT_EQ(item(2), "200.00,50.00,50");
    EXPECT_EQ(item(3), "100.00,0.00,0");
    EXPECT_EQ(run("return ring:getCurrentShow(), ring:getRevers()"), "0|false");

    // -90 degrees brings the front item to the bottom centre.
    run("ring:setAngle(-90 - 720); ring:setCurrentShow(0)");
    frames(13);
    EXPECT_EQ(item(0), "100.00,0.00,0");
    EXPECT_EQ(item(2), "100.00,100.00,100");
    EXPECT_EQ(events(), ""); // setCurrentShow sends nothing
}

TEST_F(PerspectiveCarouselTest, SetCurrentShowClampsAndWraps)
{
    REQUIRE_GL(*m_gl);
    struct Case {
        int asked, shown;
    };
    for (Case c : { Case { 2, 2 }, Case { 4, 0 }, Case { -3, 0 }, Case { 99, 0 }, Case { 3, 3 } }) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(run("ring:setCurrentShow(" + std::to_string(c.asked) + "); return ring:getCurrentShow()"),
            std::to_string(c.shown));
        frames(13);
        EXPECT_EQ(item(c.shown), "0.00,50.00,50"); // the front item at the left end
    }
}

TEST_F(PerspectiveCarouselTest, ReleaseSnapsToTheNearestItem)
{
    REQUIRE_GL(*m_gl);
    run("ring:setTouchSize(Size(200, 100))");
    struct Case {
        const char* what;
        std::initializer_list<float> steps; // finger moves; dragging left turns forwards
        int current;
        const char* events;
    };
    const Case cases[] = {
        { "just over an eighth", { -10, -10 }, 1, "move -1,move -1,move 1" },
        { "just under an eighth", { -10, -9 }, 1, "move -1,move -1,move 1" },
        { "back past the start", { 12, 12 }, 0, "move -1,move -1,move 0" },
        { "further back wraps", { 20 }, 3, "move -1,move 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drag(150, c.steps);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(run("return ring:getCurrentShow()"), std::to_string(c.current));
        frames(13);
        EXPECT_EQ(item(c.current), "0.00,50.00,50");
    }
}

TEST_F(PerspectiveCarouselTest, LongDragStepsEachTimeItPassesAnArc)
{
    REQUIRE_GL(*m_gl);
    run("ring:setTouchSize(Size(200, 100))");
    auto* ring = static_cast<perspectiveCircleUi*>(m_scene->getChildren()->objectAtIndex(0));
    began(190, 50);
    for (int i = 1; i <= 4; ++i)
        moved(190.f - 40.f * static_cast<float>(i), 50);
    // 160 > 157.08 on the fourth move: one step, and the offset starts again.
    EXPECT_EQ(run("return ring:getCurrentShow()"), "1");
    EXPECT_EQ(ring->getDragOffset(), 0.f);
    // 160 more: the second step.
    moved(-130, 50);
    EXPECT_EQ(run("return ring:getCurrentShow()"), "2");
    EXPECT_EQ(ring->getDragOffset(), 0.f);
    // 30 more, and the release counts it as one more item.
    moved(-160, 50);
    EXPECT_NEAR(ring->getDragOffset(), 30, 1e-4);
    EXPECT_EQ(item(2), "4.47,35.22,35");
    ended(-160, 50);
    EXPECT_EQ(run("return ring:getCurrentShow()"), "3");
    EXPECT_EQ(events(), "move -1,move -1,move -1,move -1,move -1,move -1,move 3");
}

TEST_F(PerspectiveCarouselTest, TouchesOnlyInsideTheTouchRectangle)
{
    REQUIRE_GL(*m_gl);
    run("below = {}; floor = Layer:create(); floor:registerScriptTouchHandler(function(phase, x, y)"
        "below[#below + 1] = phase; return true end, 10); scene:addChild(floor)");
    // No touch size yet: everything passes through.
    drag(150, { -30 });
    EXPECT_EQ(run("return table.concat(below, ','), ring:getCurrentShow()"), "began,moved,ended|0");
    run("below = {}; ring:setTouchSize(Size(100, 100))");
    drag(150, { -30 }); // outside the rectangle's right edge at x = 100
    drag(50, { -30 });
    EXPECT_EQ(run("return table.concat(below, ','), ring:getCurrentShow()"), "began,moved,ended|1");
    // Hidden, the carousel takes nothing.
    run("below = {}; ring:setVisible(false)");
    drag(50, { -30 });
    EXPECT_EQ(run("return table.concat(below, ','), ring:getCurrentShow()"), "began,moved,ended|1");
}

TEST_F(PerspectiveCarouselTest, TapReportsTheTagOfTheCardUnderTheFinger)
{
    REQUIRE_GL(*m_gl);
    // A plain layer among the children is no card: the search passes over it.
    run("ring:setTouchSize(Size(200, 100)); local cover = LayerColor:create(Color4B(0, 0, 0, 255), 200, 100);"
        "ring:addChild(cover, -5)");
    // The cards are mirrored top to bottom: card 1 (at (100, 100)) shows over y 80..100,
    // x 80..120.
    tap(100, 90);
    EXPECT_EQ(events(), "click 11");
    tap(100, 110); // just above the card: nothing
    tap(150, 75); // between the cards
    EXPECT_EQ(events(), "");
    // Card 3 stands at the bottom: y -20..0 in the carousel, outside its touch rectangle.
    tap(100, -10);
    EXPECT_EQ(events(), "");
}

TEST_F(PerspectiveCarouselTest, CancelledDragSnapsBackAndForgetsItsOffset)
{
    REQUIRE_GL(*m_gl);
    run("ring:setTouchSize(Size(200, 100))");
    auto* ring = static_cast<perspectiveCircleUi*>(m_scene->getChildren()->objectAtIndex(0));
    began(150, 50);
    moved(120, 50);
    EXPECT_NEAR(ring->getDragOffset(), 30, 1e-4);
    cancelled(120, 50);
    EXPECT_EQ(ring->getDragOffset(), 0.f);
    frames(13);
    EXPECT_EQ(item(0), "0.00,50.00,50");
    // The next tap is a tap, not the end of the old drag.
    tap(100, 90);
    EXPECT_EQ(events(), "move -1,click 11");
}

// Items are retained; one the script takes away is dropped from the ring at the next
// placement instead of being placed through a dangling pointer.
TEST_F(PerspectiveCarouselTest, RemovedItemsLeaveTheRing)
{
    REQUIRE_GL(*m_gl);
    auto* ring = static_cast<perspectiveCircleUi*>(m_scene->getChildren()->objectAtIndex(0));
    run("ring:getChildByTag(11):removeFromParent(); collectgarbage(); ring:setCurrentShow(0)");
    frames(13);
    EXPECT_EQ(ring->getItemCount(), 3);
    // Three items a third of a turn apart.
    EXPECT_EQ(item(0), "0.00,50.00,50");
    EXPECT_EQ(item(2), "150.00,93.30,93");
    EXPECT_EQ(item(3), "150.00,6.70,6");
    // A node that already has another parent is not taken.
    run("local other = perspectiveNode:create(CARD); scene:addChild(other); ring:addPersNode(other);"
        "ring:addPersNode(nil)");
    EXPECT_EQ(ring->getItemCount(), 3);
}

TEST_F(PerspectiveCarouselTest, ZeroWidthOrNoItemsDivideByNothing)
{
    REQUIRE_GL(*m_gl);
    run("flat = perspectiveCircleUi:create(Size(0, 100)); flat:setTouchSize(Size(50, 100));"
        "for i = 1, 3 do flat:addPersNode(perspectiveNode:create(CARD)) end; scene:addChild(flat);"
        "empty = perspectiveCircleUi:create(Size(100, 100)); empty:setTouchSize(Size(100, 100));"
        "scene:addChild(empty); empty:setCurrentShow(5)");
    drag(10, { -5, -5 });
    frames(13);
    EXPECT_EQ(run("local c = flat:getChildren(); local bad = 0; for k = 0, c:count() - 1 do "
                  "local n = c:objectAtIndex(k); if n:getPositionX() ~= n:getPositionX() or "
                  "n:getPositionY() ~= n:getPositionY() then bad = bad + 1 end end; return bad, "
                  "empty:getCurrentShow()"),
        "0|0");
}

TEST_F(PerspectiveCarouselTest, HandlersAreReleasedWhenReplacedOrUnregistered)
{
    REQUIRE_GL(*m_gl);
    const int before = engine::LuaHandlerRegistry::count(L);
    run("ring:registorOnMove(function() end); ring:registorOnClick(function() end)");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before);
    run("ring:unregistorOnMove(); ring:unregistorOnClick()");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before - 2);
    run("ring:setVPoint(Point(3, 4))");
    EXPECT_EQ(iVanishingPoint, engine::Point(3, 4));
}

} // namespace
