// The progress bars through their script bindings, ticked by the director's fixed
// 1/60 s step: the shared value model, the end event, labels and the drawn fill.
#include "ext/support/WidgetWorld.h"

#include "ext/ExtProgressBar.h"
#include "ext/ExtProgressTime.h"

#include "engine/sprite/ProgressTimer.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

// Builds on WidgetWorld, which supplies the Lua runner, the scene and the frame stepping used
// here. SetUp leaves BACK, FILL, WBACK and WFILL behind as Lua globals, and the creation strings
// in kMakers depend on them, so a new widget expression can run only after SetUp.
class ProgressWidgets : public widgettest::WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        REQUIRE_GL(m_gl);
        // Backgrounds are pure blue and fills pure red, so a single pixel tells which of the two
        // was drawn there.
        ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("back.png"), 12, 12, { 0, 0, 255, 255 }));
        ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("fill.png"), 12, 12, { 255, 0, 0, 255 }));
        ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("wide_back.png"), 100, 20, { 0, 0, 255, 255 }));
        ASSERT_TRUE(testsupport::writeSolidPng(m_dir.file("wide_fill.png"), 100, 20, { 255, 0, 0, 255 }));
        // The globals set in this chunk stay in the script state for later run calls. The final
        // 'true' shows that the score font loads, so a label case can't fail later merely for lack
        // of the font.
        ASSERT_EQ(run("BACK, FILL = '" + m_dir.file("back.png") + "', '" + m_dir.file("fill.png")
                      + "'\n"
                        "WBACK, WFILL = '"
                      + m_dir.file("wide_back.png") + "', '" + m_dir.file("wide_fill.png")
                      + "'\n"
                        "font = LabelBMFont:create('0', '" COURTSIDE_SOURCE_DIR
                        "/examples/gallery/assets/score.fnt')\n"
                        "return font ~= nil"),
            "true");
    }
    void TearDown() override
    {
        // The frame cache is a singleton that outlives the fixture. Without this, the frame named
        // 'back' that one of the tests adds would still be found by the tests after it.
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        WidgetWorld::TearDown();
    }
    // Wide enough for the 200-point bar placed at x = 10 and for the background pixel read at x =
    // 210.
    HeadlessGL m_gl { 240, 40 }; // textures need a context
    TempFolder m_dir;
};

// Both widgets share one value model; each case runs on a bar and on a timer widget.
struct Maker {
    const char* name;
    const char* make; // Lua expression giving a widget in the scene
};
// The bar stretches 12x12 images to the size it is given. The timer gets no size, so it is made
// from the 100x20 images instead. Both start at 0 with a maximum of 100, which is what the shared
// expectations assume.
const Maker kMakers[] = {
    { "ExtProgressBar", "ExtProgressBar:create(BACK, FILL, Size(200, 20))" },
    { "ExtProgressTime", "ExtProgressTime:create(WBACK, WFILL)" },
};

// Text to put in front of a case's own chunk, hence the trailing newline. It resets ends for each
// widget and registers the handler before the chunk runs, so an event sent straight from
// setCurValue is counted too.
std::string prelude(const Maker& m)
{
    return std::string("w = ") + m.make + "\n"
        + "scene:addChild(w)\n"
          "ends, seen = 0, nil\n"
          "w:registerScriptBarHandler(function(x) ends = ends + 1; seen = x end)\n";
}

TEST_F(ProgressWidgets, AnimatedRiseClimbsOneUnitATickAndEndsOnce)
{
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        // run gives back the chunk's return values joined by '|'. No frame has passed yet, so the
        // target is already 50 while the shown value is still 0.
        ASSERT_EQ(
            run(prelude(m) + "w:setCurValue(50) return w:getCurValue(), w:getWantToValue(), ends"), "0|50|0");
        frames(1);
        EXPECT_EQ(run("return w:getCurValue(), ends"), "1|0");
        // One frame plus these 48 makes 49, one short of the target, so no event may have come.
        // The next frame reaches 50 and must send it, passing the widget itself to the handler.
        frames(48);
        EXPECT_EQ(run("return w:getCurValue(), ends"), "49|0");
        frames(1);
        EXPECT_EQ(run("return w:getCurValue(), ends, seen == w"), "50|1|true");
        // Ten idle frames after the arrival: a widget that went on ticking at its target would
        // show up here as a second event.
        frames(10);
        EXPECT_EQ(run("return w:getCurValue(), ends"), "50|1");
        // Taken out of the scene before the next widget is made. Both handlers add to the same
        // global ends, so a leftover widget that still ticked could spoil the next count.
        run("w:removeFromParent()");
    }
}

TEST_F(ProgressWidgets, ValueModelCases)
{
    struct Case {
        const char* what;
        // Runs right after the prelude, so it starts from value 0, maximum 100 and no events.
        const char* chunk;
        const char* expected; // after the chunk and 120 frames: current, max, target, ends
    };
    // Only an animated arrival sends the event, once per arrival. When setCurValue(10) follows
    // setCurValue(100) the first target is dropped, so ends is 1 and not 2. setMaxValue moves the
    // shown value but not the target, hence 200 shown beside a target of 30.
    const Case cases[] = {
        { "beyond max, not animated: full, no event", "w:setCurValue(150, false)", "100|100|100|0" },
        { "the value it has, animated: event at once", "w:setCurValue(0)", "0|100|0|1" },
        { "negative value clamps to 0", "w:setCurValue(40, false) w:setCurValue(-5, false)", "0|100|0|0" },
        { "falling in steps of at least one", "w:setCurValue(80, false) w:setCurValue(20, true, 0.1)",
            "20|100|20|1" },
        { "fast speed lands on the target", "w:setCurValue(90, true, 1000)", "90|100|90|1" },
        { "zero speed still arrives", "w:setCurValue(30, true, 0)", "30|100|30|1" },
        { "a new animation replaces a running one", "w:setCurValue(100) w:setCurValue(10)", "10|100|10|1" },
        { "setMaxValue shows full, target kept", "w:setCurValue(30, false) w:setMaxValue(200)",
            "200|200|30|0" },
        { "a negative maximum is taken as 0", "w:setMaxValue(-10) w:setCurValue(5, false)", "0|0|0|0" },
    };
    for (const Maker& m : kMakers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.what);
            // An empty result also proves that the chunk ran, because a script error comes back
            // from run as text.
            ASSERT_EQ(run(prelude(m) + c.chunk), "");
            // Room for the longest way in the table: from 80 down to 20 is 60 units, so at one
            // unit or more per tick it is over after 60 frames at the latest.
            frames(120);
            EXPECT_EQ(run("return w:getCurValue(), w:getMaxValue(), w:getWantToValue(), ends"), c.expected);
            run("w:removeFromParent()");
        }
    }
}

TEST_F(ProgressWidgets, ValueSetAtOnceEndsARunningAnimationWithoutAnEvent)
{
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(run(prelude(m) + "w:setCurValue(100)"), "");
        // Five ticks into a climb of 100, so the next call interrupts an animation that is really
        // under way.
        frames(5);
        ASSERT_EQ(run("w:setCurValue(20, false) return w:getCurValue()"), "20");
        // More than the 100 ticks the first animation would have needed in full. Had it survived,
        // the value would have left 20 or an event would have been counted by now.
        frames(120);
        EXPECT_EQ(run("return w:getCurValue(), w:getWantToValue(), ends"), "20|20|0");
        run("w:removeFromParent()");
    }
}

TEST_F(ProgressWidgets, AHandlerThatSetsTheValueItHasIsCalledOncePerArrival)
{
    // "Keep it where it arrived": the value it already has, animated, arrives at once. From
    // inside the end event that must not send the event again, or the handler calls itself
    // until the script stack overflows.
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        // The prelude isn't used because the handler itself calls setCurValue. Starting at 0 and
        // animating to 0 arrives within the call, so ends is already 1 when the chunk returns.
        // nextValue is only read by the second handler below.
        ASSERT_EQ(run(std::string("w = ") + m.make
                      + "\n"
                        "scene:addChild(w)\n"
                        "ends, nextValue = 0, 30\n"
                        "w:registerScriptBarHandler(function(x)\n"
                        "    ends = ends + 1\n"
                        "    x:setCurValue(x:getCurValue())\n"
                        "end)\n"
                        "w:setCurValue(0) return ends"),
            "1");
        // An animation started from the handler still runs and ends with its own event.
        ASSERT_EQ(run("w:registerScriptBarHandler(function(x)\n"
                      "    ends = ends + 1\n"
                      "    if nextValue then local v = nextValue; nextValue = nil; x:setCurValue(v) end\n"
                      "end)\n"
                      "w:setCurValue(0) return ends"),
            "2");
        // The second handler clears nextValue before it starts the climb to 30, so the arrival
        // there starts nothing further. That makes three events: one from the first handler, one
        // from setCurValue(0) and one at 30.
        frames(120);
        EXPECT_EQ(run("return w:getCurValue(), ends"), "30|3");
        run("w:removeFromParent()");
    }
}

// Labels sit at the middle of their widget: 100|10 for the 200x20 bar, 50|10 for the 100x20 timer.
// The text shows the clamped value, so 150 reads as 100/100.
TEST_F(ProgressWidgets, LabelsShowCurrentOverMax)
{
    // The bar's label follows the value; setMaxValue(200) reads 200/200.
    ASSERT_EQ(run("b = ExtProgressBar:create(BACK, FILL, Size(200, 20)) scene:addChild(b)\n"
                  "l = LabelBMFont:create('', '" COURTSIDE_SOURCE_DIR "/examples/gallery/assets/score.fnt')\n"
                  "b:addLabelBMFont(l) b:setCurValue(150, false)\n"
                  "local p = l:getPosition()\n"
                  "return l:getString(), p.x, p.y"),
        "100/100|100|10");
    EXPECT_EQ(run("b:setMaxValue(200) return l:getString()"), "200/200");
    // Adding the label it holds again changes nothing; a label removed by the script
    // elsewhere stays valid for the bar (it is retained while held).
    EXPECT_EQ(run("b:addLabelBMFont(l) l:removeFromParent() collectgarbage() b:setCurValue(7, false)\n"
                  "return l:getString()"),
        "7/200");
    frames(2);
    // The script takes its own reference before the bar lets go, since the bar's may be the last
    // one, and gives it back once the text is read. The text stays at 7/200 because a removed
    // label no longer follows the value.
    EXPECT_EQ(run("l:retain() b:removeLabelBMFont() b:setCurValue(8, false)\n"
                  "local text = l:getString() l:release() return text"),
        "7/200");

    // The timer widget refreshes its labels at once, both kinds.
    ASSERT_EQ(
        run("t = ExtProgressTime:create(WBACK, WFILL) scene:addChild(t) t:setCurValue(25, false)\n"
            "tt = LabelTTF:create('', 'DejaVu Sans', 12) t:addLabelTTF(tt)\n"
            "tb = LabelBMFont:create('', '" COURTSIDE_SOURCE_DIR "/examples/gallery/assets/score.fnt')\n"
            "t:addLabelBMFont(tb)\n"
            "local p = tt:getPosition()\n"
            "return tt:getString(), tb:getString(), p.x, p.y"),
        "25/100|25/100|50|10");
    // The two label kinds are held apart: taking the TTF label off leaves the bitmap one following
    // the value to 26.
    EXPECT_EQ(run("t:removeLabelTTF() t:setCurValue(26, false) return tt:getParent() == nil, tb:getString()"),
        "true|26/100");
}

TEST_F(ProgressWidgets, CreationFormsGiveNullWhenAnImageIsMissing)
{
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    // The missing image is tried as the fill of the bar and as the background of the timer, so a
    // failure in either place must give nil rather than a half-built widget.
    EXPECT_EQ(run("return ExtProgressBar:create(BACK, 'missing.png', Size(10, 10)) == nil,\n"
                  "  ExtProgressBar:createWithFrameName('no-frame', 'no-frame', Size(10, 10)) == nil,\n"
                  "  ExtProgressTime:create('missing.png', FILL) == nil,\n"
                  "  ExtProgressTime:createWithFrameName('no-frame', 'no-frame') == nil"),
        "true|true|true|true");
    // Frames from the cache: both forms work, and a nil frame gives nil.
    engine::Sprite* probe = engine::Sprite::create(m_dir.file("back.png"));
    ASSERT_NE(probe, nullptr);
    // The probe sprite serves only to get a texture. The frame covers the whole 12x12 image and is
    // stored under the name the script looks up next.
    cache.addSpriteFrame(
        engine::SpriteFrame::createWithTexture(probe->getTexture(), engine::Rect(0, 0, 12, 12)), "back");
    EXPECT_EQ(run("local c = SpriteFrameCache:getInstance()\n"
                  "local f = c:spriteFrameByName('back')\n"
                  "return ExtProgressBar:createWithFrameName('back', 'back', Size(10, 10)) ~= nil,\n"
                  "  ExtProgressTime:createWithFrameName('back', 'back') ~= nil,\n"
                  "  ExtProgressBar:createWithFrame(f, nil, Size(10, 10)) == nil,\n"
                  "  ExtProgressTime:createWithFrame(nil, f) == nil"),
        "true|true|true|true");
}

TEST_F(ProgressWidgets, SetCurValueTakesOneTwoOrThreeArguments)
{
    ASSERT_EQ(run(prelude(kMakers[0])
                  + "w:setCurValue(5) w:setCurValue(6, false) w:setCurValue(7, false, 2)"
                    " return w:getCurValue()"),
        "7");
    // The widget counts as argument #1 in a method call, so the missing value is reported as #2.
    EXPECT_EQ(run("w:setCurValue()"),
        "error: error in function 'setCurValue'.\n     argument #2 is '[no object]'; 'number' expected.\n");
    run("w:removeFromParent()");
}

TEST_F(ProgressWidgets, HandlerThatRemovesItsWidgetDoesNotCrash)
{
    for (const Maker& m : kMakers) {
        SCOPED_TRACE(m.name);
        // Clearing w and collecting drops the script's reference, leaving the widget to the scene.
        // Removing it inside the handler then gives up that hold too, while the widget's own tick
        // is still on the call stack. Three units need three ticks, so five frames are enough.
        ASSERT_EQ(
            run(std::string("w = ") + m.make
                + " scene:addChild(w)\n"
                  "ends = 0\n"
                  "w:registerScriptBarHandler(function(x) ends = ends + 1 x:removeFromParent() w = nil end)\n"
                  "w:setCurValue(3) w = nil collectgarbage()"),
            "");
        frames(5);
        EXPECT_EQ(run("return ends"), "1");
        // Removed at once, from inside the handler: the same call path as the tick.
        ASSERT_EQ(run(std::string("w = ") + m.make
                      + " scene:addChild(w)\n"
                        "w:registerScriptBarHandler(function(x) x:removeFromParent() end)\n"
                        "w:setCurValue(0) w = nil"),
            "");
        frames(2);
    }
}

// Drives the widgets from C++ without a scene: visit is called by hand, and values are set without
// animation, so no tick is needed before drawing.
TEST_F(ProgressWidgets, FillWidthFollowsTheValue)
{
    ExtProgressBar* bar = ExtProgressBar::create(
        m_dir.file("back.png").c_str(), m_dir.file("fill.png").c_str(), engine::Size(200, 20));
    ASSERT_NE(bar, nullptr);
    bar->setPosition(engine::Point(10, 10));
    ExtProgressTime* timer
        = ExtProgressTime::create(m_dir.file("wide_back.png").c_str(), m_dir.file("wide_fill.png").c_str());
    ASSERT_NE(timer, nullptr);
    // Counts the red pixels in one row. Asking for low blue as well as high red keeps the
    // background and blended edge pixels out of the count.
    auto redIn = [&](int y) {
        int count = 0;
        for (int x = 0; x < m_gl.width(); ++x) {
            engine::Color4B p = m_gl.pixel(x, y);
            count += p.r > 200 && p.b < 50 ? 1 : 0;
        }
        return count;
    };
    struct Case {
        int value;
        int barRed; // fill width at scale value / 100 of 200 points
        int timerRed; // of the 100-point timer
    };
    // The bar is 200 points wide for a maximum of 100, so each unit fills two points: 25 gives 50.
    // On the 100-point timer a unit is one point, so 25 gives 25.
    for (Case c : { Case { 0, 0, 0 }, Case { 25, 50, 25 }, Case { 50, 100, 50 }, Case { 100, 200, 100 } }) {
        SCOPED_TRACE(c.value);
        bar->setCurValue(c.value, false);
        timer->setCurValue(c.value, false);
        m_gl.beginFrame();
        bar->visit();
        EXPECT_NEAR(redIn(20), c.barRed, 1);
        // The background shows beside the fill.
        EXPECT_EQ(m_gl.pixel(210, 20).b, c.value == 100 ? 0 : 255);
        // A new frame for the timer, so that red left by the bar isn't counted as part of its
        // fill.
        m_gl.beginFrame();
        timer->visit();
        EXPECT_NEAR(redIn(10), c.timerRed, 1);
    }
}

} // namespace
