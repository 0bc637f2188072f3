// The countdown label through its script bindings, ticked by the director's fixed 1/60 s
// step: the tick rules, both text forms, the step and end events.
#include "ext/support/WidgetWorld.h"

#include "ext/ExtCountdownLabel.h"

#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Countdown : public widgettest::WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        REQUIRE_GL(m_gl);
    }
    // Makes global c from create(time, interval) in the scene, counting events in
    // steps, ends and the last step's interval in stepArg.
    std::string make(const std::string& time, const std::string& interval, int showType)
    {
        return run("c = ExtCountdownLabel:create(" + time + ", " + interval
            + ")\n"
              "scene:addChild(c) c:setShowType("
            + std::to_string(showType)
            + ")\n"
              "steps, ends, stepArg, endArg = 0, 0, nil, nil\n"
              "c:registerScriptTimeHandler(function(l, i) assert(l == c) steps = steps + 1 stepArg = i end)\n"
              "c:registerScriptTapHandler(function(l, e) assert(l == c) ends = ends + 1 endArg = e end)\n"
              "return c:getString()");
    }
    std::string state() { return run("return c:getString(), steps, ends"); }

    testsupport::HeadlessGL m_gl { 16, 16 }; // label textures need a context
};

TEST_F(Countdown, UnitFormStepsOncePerSecond)
{
    ASSERT_EQ(make("90", "1", 1), "00:00:00"); // the text waits for the first update
    frames(59);
    EXPECT_EQ(state(), "00:00:00|0|0");
    frames(1);
    EXPECT_EQ(state(), "01分29秒|1|0");
    EXPECT_EQ(run("return stepArg"), "1");
    frames(60 * 30);
    EXPECT_EQ(state(), "59秒|31|0");
    frames(60 * 59);
    EXPECT_EQ(state(), "00秒|89|1");
    EXPECT_EQ(run("return endArg"), "end");
    // Ended: every scheduled callback of the label is stopped.
    frames(120);
    EXPECT_EQ(state(), "00秒|89|1");
}

TEST_F(Countdown, TextForms)
{
    struct Case {
        long time;
        int showType;
        const char* text;
    };
    const Case cases[] = {
        { 90061 - 1, 1, "01天01小时01分00秒" },
        { 86400, 1, "01天00小时00分00秒" },
        { 3600, 1, "01小时00分00秒" },
        { 3599, 1, "59分59秒" },
        { 60, 1, "01分00秒" },
        { 0, 1, "00秒" },
        { 100 * 3600, 0, "100:00:00" },
        { 86399, 0, "23:59:59" },
        { 5, 7, "00:00:05" },
        { 2147483646, 0, "596523:14:06" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(ExtCountdownLabel::formatTime(c.time, c.showType), c.text);
    }
    // One day, one hour, one minute and one second, one second later.
    ASSERT_EQ(make("90061", "1", 1), "00:00:00");
    frames(60);
    EXPECT_EQ(state(), "01天01小时01分00秒|1|0");
    // setTime shows at once, in clock form whole hours beyond 24.
    EXPECT_EQ(run("c:setShowType(0) c:setTime(360000) return c:getString()"), "100:00:00");
}

TEST_F(Countdown, EndCases)
{
    struct Case {
        const char* what;
        const char* time;
        const char* interval;
        int frames;
        const char* expected; // text, steps, ends
    };
    const Case cases[] = {
        { "zero ends on the first tick", "0", "1", 1, "00:00:00|0|1" },
        { "negative is taken as 0", "-30", "1", 1, "00:00:00|0|1" },
        { "a step reaching 0 sends only the end", "2", "1", 120, "00:00:00|1|1" },
        { "accumulated time beyond the time left ends", "1", "5", 60, "00:00:00|0|1" },
        { "not yet beyond it", "1", "5", 59, "00:00:00|0|0" },
        // 10 - 0.5 = 9.5, truncated to 9: the time falls by one every half second.
        { "half-second interval", "10", "0.5", 30, "00:00:09|1|0" },
        { "half-second interval, one second", "10", "0.5", 60, "00:00:08|2|0" },
        { "half-second interval to the end", "10", "0.5", 300, "00:00:00|9|1" },
        // Large times lose no seconds (a float would round 2147483647 - 1).
        { "large time", "2147483647", "1", 60, "596523:14:06|1|0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(make(c.time, c.interval, 0), "00:00:00");
        frames(c.frames);
        EXPECT_EQ(state(), c.expected);
        run("c:removeFromParent()");
    }
    EXPECT_EQ(run("return stepArg"), "1");
}

TEST_F(Countdown, IntervalThatIsNotPositiveCountsInSeconds)
{
    testsupport::LogCapture log;
    for (const char* interval : { "0", "-1" }) {
        SCOPED_TRACE(interval);
        ASSERT_EQ(make("3", interval, 0), "00:00:00");
        frames(60);
        EXPECT_EQ(state(), "00:00:02|1|0");
        frames(120);
        EXPECT_EQ(state(), "00:00:00|2|1");
        run("c:removeFromParent()");
    }
    EXPECT_TRUE(log.containsSubstring("ExtCountdownLabel: interval"));
}

TEST_F(Countdown, SetTimeRestartsFromAnyState)
{
    ASSERT_EQ(make("0", "1", 0), "00:00:00");
    frames(1);
    ASSERT_EQ(state(), "00:00:00|0|1");
    EXPECT_EQ(run("c:setTime(2) return c:getString()"), "00:00:02");
    frames(60);
    EXPECT_EQ(state(), "00:00:01|1|1");
    // Restarting mid-count drops the time gathered so far.
    frames(30);
    run("c:setTime(5)");
    frames(59);
    EXPECT_EQ(state(), "00:00:05|1|1");
    frames(1);
    EXPECT_EQ(state(), "00:00:04|2|1");
    frames(240);
    EXPECT_EQ(state(), "00:00:00|5|2");
}

TEST_F(Countdown, ScriptSurface)
{
    ASSERT_EQ(make("10", "1", 0), "00:00:00");
    // getTime gives scripts no value; the end handler's id is a number.
    EXPECT_EQ(run("return select('#', c:getTime())"), "0");
    EXPECT_EQ(run("return type(c:getScriptTapHandler()), c:getScriptTapHandler() ~= 0"), "number|true");
    EXPECT_EQ(run("c:unregisterScriptTapHandler() return c:getScriptTapHandler()"), "0");
    EXPECT_EQ(run("c:registerScriptTapHandler(nil)"),
        "error: error in function 'registerScriptTapHandler'.\n     argument #2 is 'nil'; 'value' "
        "expected.\n");
    // Unregistered handlers hear nothing.
    run("c:unregisterScriptTimeHandler() c:setTime(1)");
    frames(70);
    EXPECT_EQ(state(), "00:00:00|0|0");
}

TEST_F(Countdown, HandlersThatRemoveTheLabelDoNotCrash)
{
    ASSERT_EQ(make("3", "1", 0), "00:00:00");
    run("c:registerScriptTimeHandler(function(l) steps = steps + 1 l:removeFromParent() end) c = nil");
    frames(120);
    EXPECT_EQ(run("collectgarbage() return steps, ends"), "1|0");
    ASSERT_EQ(make("1", "1", 0), "00:00:00");
    run("c:registerScriptTapHandler(function(l) ends = ends + 1 l:removeFromParent() end) c = nil");
    frames(120);
    EXPECT_EQ(run("return steps, ends"), "0|1");
    // The end handler restarting its own label keeps counting.
    ASSERT_EQ(make("1", "1", 0), "00:00:00");
    run("c:registerScriptTapHandler(function(l) ends = ends + 1 if ends == 1 then l:setTime(1) end end)");
    frames(200);
    EXPECT_EQ(run("return ends"), "2");
}

} // namespace
