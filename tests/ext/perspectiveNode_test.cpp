// Perspective nodes and the shared vanishing point, through the perspectiveNode module.
#include "ext/support/PerspectiveWorld.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

#include <gtest/gtest.h>

namespace {

using PerspectiveNodeTest = testsupport::PerspectiveWorld;

// The applied scale is the base scale times a factor of 1 - y / vanishingY, so it is the full base
// at y = 0, nothing at the vanishing point's height and larger than the base below zero.
TEST_F(PerspectiveNodeTest, ScaleFollowsHeightTowardsTheVanishingPoint)
{
    REQUIRE_GL(*m_gl);
    run("setVanishingPoint(Point(100, 400)); p = perspectiveNode:create(CARD); scene:addChild(p)");
    struct Case {
        float y;
        float base;
        double applied;
    };
    // With the vanishing point at y = 400 the factors are 0.75, 1, 0.5, 2 and 0. The third case
    // has base 2, so 2 * 0.5 gives an applied scale of 1, which tells base and applied scale
    // apart.
    for (Case c : { Case { 100, 1, 0.75 }, Case { 0, 1, 1 }, Case { 200, 2, 1 }, Case { -400, 1, 2 },
             Case { 400, 1, 0 } }) {
        SCOPED_TRACE(c.y);
        // The scale is set while the node is still at the previous case's height, so the position
        // change that follows has to work the applied scale out again from the base.
        run("p:setScale(" + std::to_string(c.base) + "); p:setPosition(Point(10, " + std::to_string(c.y)
            + "))");
        EXPECT_NEAR(number("return p:getScaleX()"), c.applied, 1e-6);
        EXPECT_NEAR(number("return p:getScaleY()"), c.applied, 1e-6);
        EXPECT_EQ(number("return p:getScale()"), c.base); // the base, not the applied scale
    }
    // setScale applies at the present height straight away.
    run("p:setPosition(Point(0, 100)); p:setScale(4)");
    // 4 * 0.75 = 3, with no position change after setScale to bring it about.
    EXPECT_NEAR(number("return p:getScaleX()"), 3, 1e-6);

    EXPECT_EQ(run("local v = getVanishingPoint(); return v.x, v.y"), "100|400");
    // Only x moves, towards the vanishing point's x by the factor at that height: 100 + (300 -
    // 100) * 0.75 = 250.
    EXPECT_EQ(run("local q = moduVanishPoint(Point(300, 100)); return q.x, q.y"), "250|100");
    // The inverse divides by the same factor: 100 + (250 - 100) / 0.75 = 300.
    EXPECT_EQ(run("local q = reverseModuVanishPoint(Point(250, 100)); return q.x, q.y"), "300|100");
}

// The starting vanishing point has y = 0, and a point on the vanishing point's own line
// has factor 0: neither divides by zero.
TEST_F(PerspectiveNodeTest, VanishingPointOnTheBaseLineMeansNoPerspective)
{
    REQUIRE_GL(*m_gl);
    // A vanishing point at y = 0 would put a zero under y / vanishingY; the expected factor is
    // then 1 at any height, so base 1.5 is also the applied scale at y = 100.
    run("setVanishingPoint(Point(50, 0)); p = perspectiveNode:create(CARD); scene:addChild(p);"
        "p:setScale(1.5); p:setPosition(Point(10, 100))");
    EXPECT_EQ(run("return p:getScaleX(), p:getScale()"), "1.5|1.5");
    EXPECT_EQ(run("local q = moduVanishPoint(Point(300, 100)); return q.x, q.y"), "300|100");
    EXPECT_EQ(run("local q = reverseModuVanishPoint(Point(300, 100)); return q.x, q.y"), "300|100");
    run("setVanishingPoint(Point(100, 400))");
    // At y = 400 the factor is 0 and no original x can be recovered, so the point is expected back
    // unchanged.
    EXPECT_EQ(run("local q = reverseModuVanishPoint(Point(250, 400)); return q.x, q.y"), "250|400");
    // The forward direction is well defined there: 100 + (250 - 100) * 0 = 100, so every x on that
    // line falls on the vanishing point.
    EXPECT_EQ(run("local q = moduVanishPoint(Point(250, 400)); return q.x, q.y"), "100|400");
}

// The handler gets the applied scale and the content node; the format string in the script turns
// each call into one comparable line.
TEST_F(PerspectiveNodeTest, MoveHandlerHearsEveryPositionChangeOfASlide)
{
    REQUIRE_GL(*m_gl);
    // The handler is registered after the first setPosition, so that call is not among the ones
    // counted.
    run("setVanishingPoint(Point(0, 200)); calls = {};"
        "p = perspectiveNode:create(CARD); scene:addChild(p); p:setPosition(Point(0, 0));"
        "p:registorOnMove(function(scale, content) calls[#calls + 1] = string.format('%.3f %s %d', scale,"
        "tolua.type(content), content:getContentSize().width) end);"
        "p:runAction(MoveTo:create(0.5, Point(0, 100)))");
    // The half-second move spans 30 steps of 1/60 s; one frame more is run, and 30 calls are
    // expected in all.
    frames(31);
    // The slide ends at y = 100 under a vanishing point at y = 200, so the last scale is 1 - 100 /
    // 200 = 0.5. The width of 40 is that of the CARD image, which shows the content is the sprite
    // itself.
    EXPECT_EQ(run("return #calls, calls[#calls]"), "30|0.500 Sprite 40");
    EXPECT_NEAR(number("return p:getScaleX()"), 0.5, 1e-6);

    // The animation form hands its playback node over as what it is.
    run("calls = {}; h = perspectiveNode:create(HOOP, 3, HOOP_SHEET); scene:addChild(h);"
        "h:registorOnMove(function(scale, content) calls[#calls + 1] = tolua.type(content) .. ' ' .. "
        "content:getId() end); h:setPosition(Point(0, 100))");
    // The id 3 given to create comes back from the content, so the handler can call the playback
    // node's own methods on it.
    EXPECT_EQ(run("return calls[1]"), "vuRoriNode 3");

    // Registering again releases the handler replaced.
    const int before = engine::LuaHandlerRegistry::count(L);
    run("p:registorOnMove(function() end)");
    // One handler is added and the old one let go, so the count stays level; a leaked handler
    // would make it one higher.
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before);
}

// Content that cannot be loaded gives nil from create in both forms. Otherwise the content is the
// node's first child, and the node takes its size from it.
TEST_F(PerspectiveNodeTest, ImageAndAnimationFormsBuildTheirContent)
{
    REQUIRE_GL(*m_gl);
    EXPECT_EQ(run("return perspectiveNode:create('missing.png')"), "nil");
    EXPECT_EQ(run("return perspectiveNode:create('missing.vur', 1, HOOP_SHEET)"), "nil");
    // The image child is expected flipped vertically (scale y of -1) and anchored at its left
    // edge, while the node itself reports the 60 x 10 size of WIDE.
    EXPECT_EQ(run("p = perspectiveNode:create(WIDE); local c = p:getChildren():objectAtIndex(0);"
                  "return tolua.type(c), c:getScaleY(), c:getAnchorPoint().x, p:getContentSize().width,"
                  "p:getContentSize().height, p:getAnchorPoint().y, p:isIgnoreAnchorPointForPosition()"),
        "Sprite|-1|0|60|10|0.5|false");
    // The animation child keeps a scale y of 1, and the id passed to create is read back through
    // the outer node.
    EXPECT_EQ(
        run("h = perspectiveNode:create(HOOP, 5, HOOP_SHEET); local c = h:getChildren():objectAtIndex(0);"
            "return tolua.type(c), c:getScaleY(), h:getContentSize().width, h:getId(),"
            "h:playSection('shoot')"),
        "vuRoriNode|1|420|5|true|shoot");
}

// The image form has no animation: every playback call does nothing (and gives back
// the handlers it cannot keep) instead of reaching through a null animation.
TEST_F(PerspectiveNodeTest, ImageFormIgnoresPlaybackCalls)
{
    REQUIRE_GL(*m_gl);
    run("p = perspectiveNode:create(CARD); scene:addChild(p)");
    // Counted before the three handlers are registered: the node has no animation to keep them, so
    // the count has to be back at this value at the end.
    const int before = engine::LuaHandlerRegistry::count(L);
    // The gaps between bars in the expected text are the empty section and action names. The last
    // value is 2, the number handed to setRhythm just before.
    EXPECT_EQ(run("local f = function() end;"
                  "p:registerScriptTapHandler(f); p:registerScriptAnchor(f); p:registerComponent(f);"
                  "p:unregisterScriptTapHandler(); p:unregisterScriptAnchor(); p:unrighsterComponent();"
                  "p:setComponentId('x'); p:resetComonentId('x'); p:setComponentPos();"
                  "p:pause(); p:resume(); p:setFlipX(true); p:setFlipY(true); p:setColor(Color3B(1, 2, 3));"
                  "p:setMatrixValue(1, 1, 0, 0); p:setRhythm(2);"
                  "return p:playSection('a'), p:hasSection('a'), p:isPlaying(), p:isPause(), p:getCurFrame(),"
                  "p:getCurSectionName(), p:getId(), p:getFlipX(), p:getFlipY(), p:getActionCount(),"
                  "p:getActionName(0), p:getRhythm()"),
        "false|false|false|false|0||0|false|false|0||2");
    EXPECT_EQ(engine::LuaHandlerRegistry::count(L), before);
    // Moves work, line moves too (without copies to leave).
    run("p:setPosition(Point(0, 0)); p:moveLineTo(zcMoveTo:create(0.1, Point(100, 0), 0), 0, 1);"
        "q = perspectiveNode:create(CARD); scene:addChild(q); q:setPosition(Point(0, 0));"
        "q:moveTo(zcMoveTo:create(0.1, Point(100, 50), 30))");
    // 0.1 s takes six steps of 1/60 s, so ten frames leave room for both moves to end.
    frames(10);
    // p is expected at x = 0 with its content as the only child, and q at its target (100, 50).
    EXPECT_EQ(run("return p:getPositionX(), p:getChildrenCount(), q:getPositionX(), q:getPositionY()"),
        "0|1|100|50");
}

} // namespace
