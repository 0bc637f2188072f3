// Depth-sorted actors driven the way the game's scripts drive them: through the
// lua_SortNode and lua_SortLayer modules, frames at the fixed 1/60 s step.
#include "ActorWorld.h"

#include "support/LogCapture.h"

#include "vuRori/SortNode.h"
#include "vuRori/zcMoveTo.h"

#include "engine/script/lua/LuaHandlerRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

using namespace vuroritest;

// Adds helpers that read results out of Lua: a test writes a chunk, and run returns its results as
// text joined by bars, or the error message if it fails. Actors are named by the Lua globals the
// chunks create, so a name stays valid from one chunk to the next.
class SortNodeTest : public ActorWorld {
protected:
    double number(const std::string& chunk)
    {
        std::string text = run(chunk);
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        // Text left over after the number, such as an error message or a second result, fails the
        // test, but the caller still gets the value read so far.
        EXPECT_TRUE(end && *end == '\0') << chunk << " gave " << text;
        return value;
    }
    void expectAt(const char* actor, double x, double y, double tolerance = 1e-3)
    {
        EXPECT_NEAR(number(std::string("return ") + actor + ":getPositionX()"), x, tolerance) << actor;
        EXPECT_NEAR(number(std::string("return ") + actor + ":getPositionY()"), y, tolerance) << actor;
    }
    int handlerCount() { return engine::LuaHandlerRegistry::count(L); }
};

TEST_F(SortNodeTest, ArchedMovePassesItsTopAtHalfTimeAndEndsOnTheTarget)
{
    REQUIRE_GL(*m_gl);
    // Float time adds up to 0.9999997 after 60 frames: a 1 s move ends on the 61st.
    struct Case {
        float rhythm;
        int half, last;
    };
    // Rhythm stretches the move: at 2 each frame counts half, so a 1 s move needs 121 frames
    // instead of 61 and reaches its top after 60.
    for (Case c : { Case { 1.f, 30, 61 }, Case { 2.f, 60, 121 } }) {
        SCOPED_TRACE(c.rhythm);
        // The handler notes how many arguments it got and the type of the first, so "1 SortNode"
        // means it was called with the actor alone.
        ASSERT_EQ(run("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a); a:setPosition(Point(0, 0));"
                      "a:setRhythm("
                      + std::to_string(c.rhythm)
                      + "); done = {};"
                        "local m = zcMoveTo:create(1, Point(100, 0), 40);"
                        "m:registerCallBack(function(...) done[#done + 1] = select('#', ...) .. ' ' .. "
                        "tolua.type((...)) end);"
                        "a:moveTo(m)"),
            "");
        frames(c.half);
        expectAt("a", 50, 40);
        // Stops one frame short of the end: 61 - 30 - 1 = 30 more frames make 60, when the event
        // must not have come and the actor is still short of 100.
        frames(c.last - c.half - 1);
        EXPECT_EQ(run("return #done"), "0");
        EXPECT_LT(number("return a:getPositionX()"), 100);
        frames(1);
        // No tolerance: the last tick must put the actor on the target itself, not on a sum of
        // float steps.
        expectAt("a", 100, 0, 0);
        EXPECT_EQ(run("return table.concat(done, ',')"), "1 SortNode");
        frames(3);
        EXPECT_EQ(run("return #done"), "1");
        run("a:removeFromParent(); a = nil");
    }
}

TEST_F(SortNodeTest, DepthFollowsHeightOnlyWhileAPositionHandlerIsSet)
{
    REQUIRE_GL(*m_gl);
    run("a = SortNode:create(ANIM, 1, SHEET); b = SortNode:create(ANIM, 2, SHEET);"
        "scene:addChild(a); scene:addChild(b); seen = {}");
    // Without a handler the z-order stays as it was.
    EXPECT_EQ(run("a:setPosition(Point(10, 12.7)); return a:getZOrder()"), "0");

    run("record = function(n, x, y) seen[#seen + 1] = string.format('%s %d %.2f %.2f', "
        "tolua.type(n), n:getId(), x, y) end;"
        "a:registerPosChange(record); b:registerPosChange(record)");
    struct Case {
        float y;
        int z;
    };
    // The z-order is the height with its sign turned and its fraction cut toward zero: 12.7 gives
    // -12, -3.5 gives 3 and 0.9 gives 0.
    for (Case c : { Case { 12.7f, -12 }, Case { -3.5f, 3 }, Case { 0.9f, 0 }, Case { 480.f, -480 } }) {
        std::ostringstream chunk;
        chunk << "a:setPosition(Point(10, " << c.y << ")); return a:getZOrder()";
        EXPECT_EQ(run(chunk.str()), std::to_string(c.z)) << c.y;
    }
    // The event comes before the position changes.
    run("seen = {}; a:registerPosChange(function(n, x, y) seen[1] = n:getPositionY() .. ' -> ' .. y end);"
        "a:setPosition(Point(10, 30))");
    EXPECT_EQ(run("return seen[1]"), "480 -> 30");

    // Lower on screen is drawn in front: later among the parent's children.
    run("seen = {}; a:registerPosChange(record); a:setPosition(Point(10, 50)); b:setPosition(Point(10, 20))");
    // Heights 50 and 20 give z-orders -50 and -20, so b comes later; no frame runs before this, so
    // the order is read right after the moves.
    EXPECT_EQ(run("local c = scene:getChildren(); return c:indexOfObject(b) > c:indexOfObject(a)"), "true");
    EXPECT_EQ(run("return table.concat(seen, ',')"), "SortNode 1 10.00 50.00,SortNode 2 10.00 20.00");
    run("a:setPosition(Point(10, 5))");
    EXPECT_EQ(run("local c = scene:getChildren(); return c:indexOfObject(a) > c:indexOfObject(b)"), "true");

    // Unregistered: the rule stops.
    EXPECT_EQ(run("a:unregisterPosChange(); a:setPosition(Point(10, 300)); return a:getZOrder()"), "-5");

    // The sorting layer keeps the same rule and reports itself.
    EXPECT_EQ(run("l = SortLayer:create(); scene:addChild(l); l:setPosition(Point(0, 40));"
                  "local z0 = l:getZOrder();"
                  "l:registerPosChange(function(n, x, y) seen[#seen + 1] = tolua.type(n) .. ' ' .. x .. ' ' "
                  ".. y end);"
                  "l:setPosition(Point(3, 40)); l:setFlipX(true);"
                  "return z0, l:getZOrder(), seen[#seen], l:getFlipX()"),
        "0|-40|SortLayer 3 40|true");
}

TEST_F(SortNodeTest, QueuedMovesRunInTurnEachWithItsOwnEvent)
{
    REQUIRE_GL(*m_gl);
    // note builds a handler that logs its name, where the actor stood and, if a second argument
    // came, its type. Here the move to a node passes one and the move to a point does not.
    run("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a); a:setPosition(Point(10, 10)); done = {};"
        "local function note(name) return function(n, target) done[#done + 1] = name .. ' ' .. "
        "n:getPositionX() .. ',' .. n:getPositionY() .. (target and (' ' .. tolua.type(target)) or '') end "
        "end;"
        "local m1 = zcMoveTo:create(0.5, Point(40, 10), 0); m1:registerCallBack(note('first'));"
        "flag = LayerColor:create(Color4B(0, 0, 0, 255), 4, 4); flag:setPosition(Point(40, 70)); "
        "scene:addChild(flag);"
        "local m2 = zcMoveTo:create(0.5, flag, 20); m2:registerCallBack(note('second'));"
        "a:moveTo(m1); a:moveTo(m2)");
    frames(31);
    EXPECT_EQ(run("return table.concat(done, '|')"), "first 40,10");
    // The second starts where the first ended; the target node moves on meanwhile and the
    // actor ends where the node stands when the move ends.
    frames(10);
    EXPECT_GT(number("return a:getPositionY()"), 10);
    run("flag:setPosition(Point(90, 30))");
    // With the 10 frames above this makes 31 for the second move, which ends at 90,30, where the
    // flag was put midway, and not at its old place 40,70.
    frames(21);
    EXPECT_EQ(run("return table.concat(done, '|')"), "first 40,10|second 90,30 LayerColor");
    EXPECT_EQ(run("return a:getPositionX(), a:getPositionY()"), "90|30");
}

TEST_F(SortNodeTest, RhythmZeroOrDurationZeroFinishesOnTheFirstTick)
{
    REQUIRE_GL(*m_gl);
    struct Case {
        const char* what;
        const char* rhythm;
        const char* duration;
        const char* animationRhythm;
    };
    // In Lua 0/0 gives NaN, and every less-than or greater-than test on it is false, so a move
    // that waited for its time to reach the duration would never end.
    for (Case c : { Case { "rhythm 0", "0", "1", "0" }, Case { "negative rhythm", "-1", "1", "-1" },
             Case { "duration 0", "1", "0", "1" }, Case { "NaN duration", "1", "0/0", "1" } }) {
        SCOPED_TRACE(c.what);
        run(std::string("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a); a:setPosition(Point(0, 0));"
                        "a:setRhythm(")
            + c.rhythm + "); done = 0; local m = zcMoveTo:create(" + c.duration
            + ", Point(20, 30), 50); m:registerCallBack(function() done = done + 1 end); a:moveTo(m)");
        EXPECT_EQ(run("return a:getRhythm()"), c.animationRhythm);
        // One tick must do everything: land on the target exactly, with nothing of the arch of 50
        // left, and call the handler once.
        frames(1);
        EXPECT_EQ(run("return done, a:getPositionX(), a:getPositionY()"), "1|20|30");
        run("a:removeFromParent()");
    }
}

TEST_F(SortNodeTest, PauseFreezesTheMovesUntilResume)
{
    REQUIRE_GL(*m_gl);
    run("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a); a:setPosition(Point(0, 0));"
        "a:moveTo(zcMoveTo:create(1, Point(60, 0), 0))");
    frames(10);
    const double x = number("return a:getPositionX()");
    EXPECT_NEAR(x, 10, 1e-3);
    run("a:pause()");
    frames(20);
    EXPECT_EQ(run("return a:isPause()"), "true");
    EXPECT_EQ(number("return a:getPositionX()"), x);
    run("a:resume()");
    frames(10);
    // 10 + 10 frames at one point each give 20, so the 20 paused frames did not count toward the
    // move.
    EXPECT_NEAR(number("return a:getPositionX()"), 20, 1e-3);

    // Queued while paused: nothing moves until resume.
    run("b = SortNode:create(ANIM, 2, SHEET); scene:addChild(b); b:setPosition(Point(0, 0)); b:pause();"
        "b:moveTo(zcMoveTo:create(0.1, Point(0, 60), 0))");
    frames(20);
    EXPECT_EQ(run("return b:getPositionY()"), "0");
    run("b:resume()");
    frames(7);
    EXPECT_EQ(run("return b:getPositionY()"), "60");
}

// The finished event comes after the move left the queue, with the actor kept alive, so
// whatever the handler does to the actor or its moves leaves everything consistent.
TEST_F(SortNodeTest, FinishedHandlerMayStopRequeueOrRemoveTheActor)
{
    REQUIRE_GL(*m_gl);
    struct Case {
        const char* what;
        const char* handler;
        const char* afterwards; // checked a few frames later
        const char* expected;
    };
    // Stopping drops the waiting move, so second stays 0; a move queued in the handler goes behind
    // the waiting one, so both run and the actor ends at -5. pcall is needed because a call on a
    // destroyed actor raises an error, and as it is not last in the return list only its true or
    // false is kept.
    const Case cases[] = {
        { "stops the moves", "n:stopMove()", "return a:getPositionX(), calls, second", "10|1|0" },
        { "queues another", "n:moveTo(zcMoveTo:create(0.05, Point(-5, 0), 0))",
            "return a:getPositionX(), calls, second", "-5|1|1" },
        { "removes the actor", "n:removeFromParent()", "return pcall(function() return a:getId() end), calls",
            "false|1" },
        { "stops and removes", "n:stopMove(); n:removeFromParent()",
            "return pcall(function() return a:getId() end), calls, second", "false|1|0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(std::string("calls, second = 0, 0; a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a);"
                        "a:setPosition(Point(0, 0)); local m = zcMoveTo:create(0.05, Point(10, 0), 0);"
                        "m:registerCallBack(function(n) calls = calls + 1; ")
            + c.handler
            + " end); a:moveTo(m);"
              "local m2 = zcMoveTo:create(0.05, Point(10, 50), 0);"
              "m2:registerCallBack(function() second = second + 1 end); a:moveTo(m2)");
        frames(30);
        EXPECT_EQ(run(c.afterwards), c.expected);
        run("if pcall(function() return a:getId() end) then a:removeFromParent() end");
        frames(1);
    }
}

TEST_F(SortNodeTest, AMoveSitsInOneQueueAtATimeAndDiesWithIt)
{
    REQUIRE_GL(*m_gl);
    testsupport::LogCapture log;
    // The first moveTo takes m; the other three calls, on the same actor, on another and in line
    // mode, find it queued already.
    run("a = SortNode:create(ANIM, 1, SHEET); b = SortNode:create(ANIM, 2, SHEET); scene:addChild(a);"
        "scene:addChild(b); a:setPosition(Point(0, 0)); b:setPosition(Point(0, 0)); done = 0;"
        "m = zcMoveTo:create(0.1, Point(30, 0), 0); m:registerCallBack(function() done = done + 1 end);"
        "a:moveTo(m); a:moveTo(m); b:moveTo(m); b:moveLineTo(m, 0, 1)");
    EXPECT_TRUE(log.contains("SortNode: moveTo refused, the move is already queued"));
    frames(10);
    // One event and one walk: done is 1, b never left 0, and its only child is its animation, so
    // no trail copy was made.
    EXPECT_EQ(run("return done, a:getPositionX(), b:getPositionX(), b:getChildrenCount()"), "1|30|0|1");
    // Finished and dropped by its queue, the move is gone: the script's reference says so.
    EXPECT_NE(run("m:registerCallBack(function() end)").find("invalid 'self'"), std::string::npos);
}

TEST_F(SortNodeTest, RegisteringAgainOrStoppingReleasesTheHandlersHeld)
{
    REQUIRE_GL(*m_gl);
    run("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a)");
    const int before = handlerCount();
    run("a:registerPosChange(function() end)");
    run("a:registerPosChange(function() end)");
    EXPECT_EQ(handlerCount(), before + 1);
    run("a:unregisterPosChange()");
    EXPECT_EQ(handlerCount(), before);

    // Each move registers twice, and the second handler takes the place of the first: three moves
    // add 3, not 6.
    run("for i = 1, 3 do local m = zcMoveTo:create(1, Point(i, 0), 0); m:registerCallBack(function() end);"
        "m:registerCallBack(function() end); a:moveTo(m) end");
    frames(1);
    EXPECT_EQ(handlerCount(), before + 3);
    run("a:stopMove()");
    frames(1);
    EXPECT_EQ(handlerCount(), before);
    // One frame toward x = 1 is about 0.017; stopping leaves the actor part way, neither back at 0
    // nor on the target.
    EXPECT_EQ(run("return a:getPositionX() > 0, a:getPositionX() < 1"), "true|true");
}

TEST_F(SortNodeTest, LineModeLeavesCopiesEveryTenPointsWhileTheActorStays)
{
    REQUIRE_GL(*m_gl);
    run("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a); a:setPosition(Point(50, 50));"
        "a:playSection('run'); a:moveLineTo(zcMoveTo:create(1, Point(150, 50), 0), 3, 0.5)");
    auto* actor = static_cast<SortNode*>(m_scene->getChildren()->objectAtIndex(0));
    ASSERT_NE(actor, nullptr);
    frames(61);
    // 100/60 points a frame: a copy each time the offset is more than 10 past the last one.
    std::vector<float> xs;
    // Trail copies are children of the actor beside its animation, so their positions are offsets
    // from the actor, not scene coordinates.
    for (engine::Ref* child : *actor->getChildren())
        if (child != actor->getAnimation())
            xs.push_back(static_cast<engine::Node*>(child)->getPositionX());
    ASSERT_EQ(xs.size(), 9u);
    // Six frames make 10, which is not more than 10; the seventh makes 11.667.
    EXPECT_NEAR(xs[0], 11.667f, 1e-3);
    // Later gaps are given as a range: six frames are 10 points on paper, and float error decides
    // whether that already counts as more or a seventh is needed.
    for (std::size_t i = 1; i < xs.size(); ++i) {
        EXPECT_GT(xs[i] - xs[i - 1], 10.f);
        EXPECT_LT(xs[i] - xs[i - 1], 10.f + 100.f / 60.f + 1e-3f);
    }
    EXPECT_EQ(actor->getPosition(), engine::Point(50, 50));
    EXPECT_TRUE(actor->isLineMode());
    // The move has left the queue, yet the actor counts as moving until its trail has gone.
    EXPECT_TRUE(actor->isMoving());
    EXPECT_EQ(actor->getQueuedMoveCount(), 0);

    // Line type 3 (any other than 1 and 2): the whole line life on top of the rest of the
    // move. The last copies go 0.5 s after the move ended, then the tick stops.
    frames(28);
    // This is frame 89. The move ended on the 61st and 0.5 s is 30 frames, so the copies go around
    // frame 91, before the next check at 93.
    EXPECT_EQ(actor->getTrailCount(), 9);
    frames(4);
    EXPECT_EQ(actor->getTrailCount(), 0);
    EXPECT_EQ(actor->getChildrenCount(), 1u);
    frames(1);
    EXPECT_FALSE(actor->isMoving());
    EXPECT_FALSE(actor->isLineMode());
}

// Trail copies call the animation's section-end handler with themselves, and the
// registration stays the animation's: copies expiring never release it.
TEST_F(SortNodeTest, TrailCopiesShareTheSectionEndHandlerWithoutOwningIt)
{
    REQUIRE_GL(*m_gl);
    run("ends = {}; a = SortNode:create(ANIM, 4, SHEET); scene:addChild(a); a:setPosition(Point(0, 0));"
        "a:registerScriptTapHandler(function(n, id, name) ends[#ends + 1] = id .. name end);"
        "a:playSection('hop'); a:moveLineTo(zcMoveTo:create(0.3, Point(60, 0), 0), 1, 0)");
    // Counted after the tap handler is registered, so a copy that released it on expiry would make
    // the later count smaller.
    const int handlers = handlerCount();
    auto* actor = static_cast<SortNode*>(m_scene->getChildren()->objectAtIndex(0));
    int copies = 0;
    for (int frame = 0; frame < 40; ++frame) {
        frames(1);
        copies = std::max(copies, actor->getTrailCount());
    }
    EXPECT_FALSE(actor->isMoving());
    // 200 points a second: copies at offsets 13.3, 26.7, 40 and 53.3, each alive until
    // its one-frame section has ended.
    EXPECT_EQ(copies, 4);
    // The animation's own end (id 4), then each copy's (id 0).
    EXPECT_EQ(run("return table.concat(ends, ',')"), "4hop,0hop,0hop,0hop,0hop");
    EXPECT_EQ(handlerCount(), handlers);
    run("a:playSection('run')");
    frames(5);
    EXPECT_EQ(run("return ends[#ends], #ends"), "4run|6");
}

TEST_F(SortNodeTest, StopMoveForgetsTheTrailButLeavesItsCopies)
{
    REQUIRE_GL(*m_gl);
    run("a = SortNode:create(ANIM, 1, SHEET); scene:addChild(a); a:setPosition(Point(0, 0));"
        "a:moveLineTo(zcMoveTo:create(1, Point(100, 0), 0), 0, 5)");
    frames(30);
    auto* actor = static_cast<SortNode*>(m_scene->getChildren()->objectAtIndex(0));
    const int copies = actor->getTrailCount();
    // 30 frames cover 50 points. The first copy is at 11.7 and each further one more than 10 on,
    // so four fit and a fifth would lie past 51.
    EXPECT_EQ(copies, 4);
    run("a:stopMove(); a:setRotation(30)");
    EXPECT_FALSE(actor->isMoving());
    EXPECT_EQ(actor->getTrailCount(), 0);
    // 400 frames go well past the line life of 5 s, which is 300, so copies still there are no
    // longer timed by the actor; they just stay as its children.
    frames(400);
    EXPECT_EQ(actor->getChildrenCount(), static_cast<unsigned>(copies) + 1);
    // setRotation goes to the animation, so the actor keeps its angle and the copies, its
    // children, are not turned with it.
    EXPECT_EQ(actor->getRotation(), 0.f);
    EXPECT_EQ(actor->getAnimation()->getRotation(), 30.f);
    // Nothing is left of the line move: the next plain move walks the actor instead of
    // leaving a trail.
    run("a:moveTo(zcMoveTo:create(0.05, Point(5, 5), 0))");
    EXPECT_FALSE(actor->isLineMode());
    frames(4);
    EXPECT_EQ(actor->getPosition(), engine::Point(5, 5));
    EXPECT_EQ(actor->getChildrenCount(), static_cast<unsigned>(copies) + 1);
}

TEST_F(SortNodeTest, PlaybackCallsReachTheAnimation)
{
    REQUIRE_GL(*m_gl);
    EXPECT_EQ(run("return SortNode:create('missing.vurori', 1, SHEET)"), "nil");
    EXPECT_EQ(run("a = SortNode:create(ANIM, 9, SHEET); scene:addChild(a); return a:getContentSize().width,"
                  "a:getAnchorPoint().x, a:isIgnoreAnchorPointForPosition()"),
        "32|0.5|false");
    // tolua++ hands back the section name after the result.
    EXPECT_EQ(run("return a:playSection('run')"), "true|run");
    EXPECT_EQ(run("return a:playSection('nope')"), "false|nope");
    EXPECT_EQ(run("return a:hasSection('hop')"), "true|hop");
    // Names are not in file order: the file has run first, but index 0 gives hop. Index 2 is past
    // the two sections and gives an empty name.
    EXPECT_EQ(
        run("return a:getCurFrame(), a:getCurSectionName(), a:isPlaying(), a:getId(), a:getActionCount(),"
            "a:getActionName(0), a:getActionName(2)"),
        "1|run|true|9|2|hop|");
    EXPECT_EQ(run("a:setFlipX(true); a:setColor(Color3B(1, 2, 3)); a:setRhythm(2);"
                  "return a:getFlipX(), a:getFlipY(), a:getRhythm(), a:getColor().g"),
        "true|false|2|2");
    // Once ball.png is watched, the component handler is called during playSection itself, with no
    // frame run. In the entry 9:1, 9 is the actor's id and 1 the number given to ball.png in the
    // file.
    run("comps = {}; a:registerComponent(function(n, id, image) comps[#comps + 1] = id .. ':' .. image end);"
        "a:setComponentId('ball.png'); a:playSection('run')");
    EXPECT_EQ(run("return table.concat(comps, ',')"), "9:1");
    run("a:resetComonentId('ball.png'); a:playSection('run')");
    EXPECT_EQ(run("return #comps"), "1");
    // A call needs both a watched image and a handler. Above the image was taken away, here the
    // handler, and the count stays 1 both times.
    run("a:setComponentId('ball.png'); a:unrighsterComponent(); a:playSection('run')");
    EXPECT_EQ(run("return #comps"), "1");
    EXPECT_NE(run("a:moveTo(Point(1, 1))").find("'zcMoveTo' expected"), std::string::npos);
    EXPECT_NE(run("a:registerPosChange(1)").find("[not function]"), std::string::npos);
    // The misspelt names are the ones errors report.
    run("gone = SortNode:create(ANIM, 2, SHEET)");
    frames(1); // never added: the frame's pool release destroys it
    EXPECT_NE(run("gone:unrighsterComponent()").find("invalid 'self' in function 'unrighsterComponent'"),
        std::string::npos);
    EXPECT_NE(run("gone:resetComonentId('x')").find("invalid 'self' in function 'resetComonentId'"),
        std::string::npos);
}

// 50 actors on arched, straight, chained and node-bound paths, with the depth rule on for
// half of them: the positions and z-orders of every frame hash to the same value on every
// run.
class SortNodeDeterminism : public ActorWorld {
protected:
    std::uint64_t hashRun()
    {
        // Everything follows from i and k, with no random numbers. Arches are 0, 25 or 50, rhythms
        // 0.5 to 1.25, even actors get an empty handler just to turn the depth rule on, and each
        // actor after the first ends by following its predecessor.
        run("actors = {}; for i = 1, 50 do local a = SortNode:create(ANIM, i, SHEET); scene:addChild(a);"
            "a:setPosition(Point(i * 7 % 300, i * 13 % 200)); a:setRhythm(0.5 + (i % 4) * 0.25);"
            "if i % 2 == 0 then a:registerPosChange(function() end) end;"
            "for k = 1, 3 do a:moveTo(zcMoveTo:create(0.4 + (i + k) % 5 * 0.3,"
            "Point((i * 31 + k * 57) % 320, (i * 17 + k * 43) % 240), (i % 3) * 25)) end;"
            "if i > 1 then a:moveTo(zcMoveTo:create(1.5, actors[i - 1], 10)) end;"
            "actors[i] = a end");
        std::uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        };
        for (int frame = 0; frame < 300; ++frame) {
            frames(1);
            // Children are taken in the order the scene keeps them, so a different sort order
            // changes the hash even where the positions agree.
            for (engine::Ref* child : *m_scene->getChildren()) {
                auto* node = static_cast<engine::Node*>(child);
                const float x = node->getPositionX(), y = node->getPositionY();
                const int z = node->getZOrder();
                mix(&x, sizeof x);
                mix(&y, sizeof y);
                mix(&z, sizeof z);
            }
        }
        // The scene must be empty again before the next run, or old actors would be hashed with
        // the new ones; clearing the table lets go of the Lua references.
        run("for _, a in ipairs(actors) do a:removeFromParent() end; actors = nil");
        frames(1);
        return hash;
    }
};

TEST_F(SortNodeDeterminism, FiftyActorsHashTheSameOnEveryRun)
{
    REQUIRE_GL(*m_gl);
    const std::uint64_t first = hashRun();
    const std::uint64_t second = hashRun();
    EXPECT_EQ(first, second);
    // Two runs that mixed nothing in would also be equal; this shows that the hash moved off its
    // start value.
    EXPECT_NE(first, 1469598103934665603ull);
}

} // namespace
