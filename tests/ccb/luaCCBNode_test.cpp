/*
 * Checks luaCCBNode from the script side. SetUp writes one scene file; the tests run Lua chunks
 * with run(), which joins returned values with '|', then tap or step frames and read the outcome
 * back. Lua variables such as panel and calls are left global because later chunks use them.
 * Several tests compare handlers() before and after a step to see whether script callbacks are
 * released, clearing the autorelease pool where a pooled reference would keep the panel alive.
 */
#include "LuaSceneFixture.h"

#include "ccb/luaCCBNode.h"
#include "support/LogCapture.h"

namespace {

using namespace ccbtest;

// panel.ccbi: a 200 x 100 root; button "go" (callback onGo) at (50, 50), button "later"
// (callback onLater) at (150, 50); a label "label"; two members named "dup" (a label,
// then a node); a document-root member "rootOnly"; a luaCCBLayer "custom"; sequence
// "in" (0.25 s) moving the label from (0, 0) to (100, 0), chained to "out" (0.25 s).
class LuaCCBNodeTest : public LuaSceneFixture {
protected:
    void SetUp() override
    {
        LuaSceneFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be tested again
        // before going on.
        if (IsSkipped())
            return;
        Document doc;
        // The last field is the index of the sequence to play next: 1 leads from "in" to "out",
        // and -1 ends the chain.
        doc.sequences = { { "in", 0.25f, 1 }, { "out", 0.25f, -1 } };
        doc.root = node("Node");
        doc.root.properties = { vec("contentSize", ValueType::Size, 200, 100) };
        NodeDesc label = node("LabelTTF", "label");
        label.properties = { text("string", "hello") };
        Timeline t;
        t.sequence = 0;
        t.property = "position";
        t.type = ValueType::Position;
        // The first keyframe keeps its default time and coordinates, which give the start at 0 s
        // and (0, 0).
        Keyframe a, b;
        a.value.type = b.value.type = ValueType::Position;
        b.time = 0.25f;
        b.value.x = 100.f;
        t.keyframes = { a, b };
        label.timelines = { t };
        NodeDesc custom = node("luaCCBLayer", "custom");
        custom.properties
            = { vec("contentSize", ValueType::Size, 30, 20), prop("touchEnabled", ValueType::Bool) };
        custom.properties.back().value.integer = 0;
        NodeDesc dupLabel = node("LabelTTF", "dup");
        dupLabel.properties = { text("string", "first") };
        doc.root.children = { button("go", "onGo", 50, 50), button("later", "onLater", 150, 50), label,
            dupLabel, node("Node", "dup"), node("Node", "rootOnly", Target::DocumentRoot), custom };
        // A fatal failure here keeps the test body from running without its scene file.
        ASSERT_TRUE(writeDocument(doc, m_temp.file("panel.ccbi")));
    }
};

TEST_F(LuaCCBNodeTest, CallbacksRegisteredBeforeOpeningAreCalledByTaps)
{
    EXPECT_EQ(run(R"(
        calls = {}
        panel = luaCCBNode:create()
        scene:addChild(panel)
        panel:registerFunctionWithFuncName("onGo", function(name, sender)
            calls[#calls + 1] = "go:" .. name .. ":" .. tolua.type(sender)
        end)
        local opened = panel:openCCBFile("panel.ccbi")
        panel:registerFunctionWithFuncName("onLater", function() calls[#calls + 1] = "later" end)
        local size = panel:getContentSize()
        return opened, size.width, size.height
    )"),
        "true|200|100");
    tap({ 50, 50 });
    tap({ 150, 50 }); // registered after opening: that button stays unbound
    EXPECT_EQ(run("return table.concat(calls, ',')"), "go::ControlButton");
}

// Mend: a name registered again after opening used to release the handler the button
// still called; the button keeps the handler it was bound to.
TEST_F(LuaCCBNodeTest, ReRegisteringAfterOpeningKeepsTheBoundHandlerAlive)
{
    // The binding is made by openCCBFile, so the later register and unregister must not reach the
    // button. The collectgarbage call then removes any function nothing refers to, and a handler
    // dropped too early would show up in the taps.
    run(R"(
        calls = {}
        panel = luaCCBNode:create()
        scene:addChild(panel)
        panel:registerFunctionWithFuncName("onGo", function() calls[#calls + 1] = "first" end)
        panel:openCCBFile("panel.ccbi")
        panel:registerFunctionWithFuncName("onGo", function() calls[#calls + 1] = "second" end)
        panel:unregisterFunctionWithFuncName("onGo")
        collectgarbage()
    )");
    tap({ 50, 50 });
    tap({ 50, 50 });
    EXPECT_EQ(run("return table.concat(calls, ',')"), "first,first");
    // Taken after "second" is gone, so the expected drop of one is the bound handler itself.
    const int before = handlers();
    run("scene:removeChild(panel, true) panel = nil");
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(handlers(), before - 1) << "the bound handler goes with the button";
}

TEST_F(LuaCCBNodeTest, ReRegisteringBeforeOpeningReleasesTheFirstHandler)
{
    // Without a parent the new node depends on the autorelease pool; retain keeps it across chunks
    // until the release at the end.
    run("panel = luaCCBNode:create() panel:retain() panel:registerFunctionWithFuncName('onGo', function() "
        "end)");
    const int one = handlers();
    run("panel:registerFunctionWithFuncName('onGo', function() end)");
    EXPECT_EQ(handlers(), one);
    run("panel:unregisterFunctionWithFuncName('onGo')");
    EXPECT_EQ(handlers(), one - 1);
    run("panel:release() panel = nil");
}

TEST_F(LuaCCBNodeTest, MembersByNameAndType)
{
    // The type is tested on the node finally stored under the name: "dup" yields nil as a label
    // because its last holder is a plain node, with no fallback to the earlier label.
    EXPECT_EQ(run(R"(
        panel = luaCCBNode:create()
        scene:addChild(panel)
        panel:openCCBFile("panel.ccbi")
        return tolua.type(panel:spriteForName("label")),     -- a label is a sprite
               panel:labelTTFForName("label"):getString(),
               tolua.type(panel:nodeForName("dup")),          -- the last member of a name wins
               panel:labelTTFForName("dup") == nil,
               panel:objectForName("rootOnly") == nil,        -- document-root members are refused
               panel:nodeForName("missing") == nil,
               tolua.type(panel:layerForName("custom")),
               panel:layerForName("custom"):isTouchEnabled(),
               panel:spriteForName("custom") == nil,          -- a layer is no sprite
               tolua.type(panel:controlButtonForName("go"))
    )"),
        "LabelTTF|hello|Node|true|true|true|Layer|false|true|ControlButton");
}

// Mend: a second file is refused instead of adding a second root and losing the first
// file's manager.
TEST_F(LuaCCBNodeTest, ASecondFileIsRefused)
{
    testsupport::LogCapture logs;
    // The returned calls run left to right, so the child count is taken after the refused second
    // open and shows a single root.
    EXPECT_EQ(run(R"(
        panel = luaCCBNode:create()
        scene:addChild(panel)
        return panel:openCCBFile("panel.ccbi"), panel:openCCBFile("panel.ccbi"), panel:getChildrenCount()
    )"),
        "true|false|1");
    EXPECT_TRUE(logs.contains("luaCCBNode: a scene file is already open, panel.ccbi is not opened"));
    EXPECT_EQ(run("local n = luaCCBNode:create() return n:openCCBFile('missing.ccbi'), n:getChildrenCount()"),
        "false|0");
    EXPECT_TRUE(logs.contains("scene file missing.ccbi: cannot read the file"));
}

TEST_F(LuaCCBNodeTest, AnimationsRunByNameAndReportCompletionInOrder)
{
    run(R"(
        done = {}
        panel = luaCCBNode:create()
        scene:addChild(panel)
        panel:openCCBFile("panel.ccbi")
        panel:registerAnimFunc(function(name) done[#done + 1] = name end)
        panel:runAnimations("in")
    )");
    // Eight frames at 60 per second are 0.133 s, or 53 percent of the 0.25 s move, hence x = 53.3,
    // which rounds to 53.
    frames(8);
    EXPECT_EQ(run("return math.floor(panel:nodeForName('label'):getPosition().x + 0.5)"), "53");
    // 48 frames in total make 0.8 s, past the 0.5 s that both sequences need.
    frames(40);
    EXPECT_EQ(run("return table.concat(done, ',')"), "in,out");
    // The handler is removed while the sequence is still running. The 40 frames that follow, about
    // 0.67 s, leave time for a completion to be reported if it were still attached.
    run("panel:runAnimations('in', 0.1) panel:unregisterAnimFunc()");
    frames(40);
    EXPECT_EQ(run("return table.concat(done, ',')"), "in,out");
}

// Mend: a completion handler handed over with no file open used to stay referenced for
// ever; it is released at once. Animation calls without a file do nothing.
TEST_F(LuaCCBNodeTest, AnimationCallsWithoutAFileDoNothingAndLeakNothing)
{
    run("panel = luaCCBNode:create() panel:retain()");
    const int before = handlers();
    // The call still answers true although the handler is not kept, as the unchanged count shows.
    EXPECT_EQ(run("return panel:registerAnimFunc(function() end)"), "true");
    EXPECT_EQ(handlers(), before);
    // Reaching return 1 shows that none of the calls raised a Lua error.
    EXPECT_EQ(
        run("panel:runAnimations('in') panel:runAnimations('in', 1) panel:unregisterAnimFunc() return 1"),
        "1");
    run("panel:release() panel = nil");
}

TEST_F(LuaCCBNodeTest, DestructionReleasesEveryHandler)
{
    const int before = handlers();
    run(R"(
        panel = luaCCBNode:create()
        panel:registerFunctionWithFuncName("a", function() end)
        panel:registerFunctionWithFuncName("b", function() end)
        panel:openCCBFile("panel.ccbi")
        panel:registerAnimFunc(function() end)
        panel = nil
    )");
    // Setting panel to nil does not destroy it, since the pool still holds a reference: "a", "b"
    // and the completion handler stay counted until the clear below.
    EXPECT_EQ(handlers(), before + 3);
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(handlers(), before);
}

// A button handler that removes the panel holding it: the button lives to the end of
// its own dispatch.
TEST_F(LuaCCBNodeTest, AHandlerMayRemoveItsOwnPanel)
{
    run(R"(
        panel = luaCCBNode:create()
        scene:addChild(panel)
        panel:registerFunctionWithFuncName("onGo", function(_, sender)
            panel:removeFromParentAndCleanup(true)
            panel = nil
            removed = tolua.type(sender)
        end)
        panel:openCCBFile("panel.ccbi")
    )");
    // Drops the pool's reference first, so that removing the panel inside the handler really puts
    // the button's lifetime at stake.
    engine::PoolManager::instance().currentPool().clear();
    tap({ 50, 50 });
    frames(2);
    EXPECT_EQ(run("return removed"), "ControlButton");
}

} // namespace
