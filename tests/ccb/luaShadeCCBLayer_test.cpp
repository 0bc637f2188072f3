#include "LuaSceneFixture.h"

#include "ccb/luaShadeCCBLayer.h"
#include "support/LogCapture.h"

namespace {

using namespace ccbtest;
using engine::Point;
using engine::Size;

const char* const kInside = "在点击范围内";
const char* const kOutside = "不在点击范围内 事件继续传递";

struct Probe : engine::TargetedTouchDelegate {
    bool touchBegan(engine::Touch*, engine::Event*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

class ShadeTest : public LuaSceneFixture {
protected:
    // A 500 x 300 root at (320, 480), anchored at anchor; a button "ok" (onOk) at (100, 50).
    luaShadeCCBLayer* open(float anchor, bool fullScreen = false)
    {
        Document doc;
        doc.root = node("Node");
        doc.root.properties = { vec("contentSize", ValueType::Size, 500, 300),
            vec("anchorPoint", ValueType::Point, anchor, anchor),
            vec("position", ValueType::Position, 320, 480) };
        doc.root.children = { button("ok", "onOk", 100, 50) };
        EXPECT_TRUE(writeDocument(doc, m_temp.file("dialog.ccbi")));
        luaShadeCCBLayer* layer = luaShadeCCBLayer::create();
        EXPECT_TRUE(layer->openCCBFile("dialog.ccbi", fullScreen));
        return layer;
    }
    engine::TouchDispatcher* touches() const { return m_director->getTouchDispatcher(); }
};

TEST_F(ShadeTest, TakesItsPlaceAndSizeFromTheRoot)
{
    luaShadeCCBLayer* layer = open(0.f);
    EXPECT_EQ(layer->getPosition(), Point(320, 480));
    EXPECT_EQ(layer->getContentSize(), Size(500, 300));
    auto* root = static_cast<engine::Node*>(layer->getChildren()->objectAtIndex(0));
    EXPECT_EQ(root->getPosition(), Point(0, 0));
    EXPECT_EQ(root->getTag(), 0);
    EXPECT_EQ(layer->getAnimationManager(), nullptr);
    EXPECT_NE(layer->controlButtonForName("ok"), nullptr);
    EXPECT_FALSE(layer->openCCBFile("dialog.ccbi"));
}

TEST_F(ShadeTest, ClaimsInsidePassesOutsideAndRespectsPriorities)
{
    luaShadeCCBLayer* layer = open(0.f);
    m_scene->addChild(layer);
    Probe before, behind;
    touches()->addTargetedDelegate(&before, 0, false); // asked first, does not swallow
    touches()->addTargetedDelegate(&behind, 2, true);
    testsupport::LogCapture logs;
    tap({ 700, 700 });
    EXPECT_TRUE(logs.contains(kInside));
    EXPECT_EQ(before.began, 1);
    EXPECT_EQ(behind.began, 0) << "swallowed inside the panel";
    logs.clear();
    tap({ 300, 700 }); // just left of the panel
    EXPECT_TRUE(logs.contains(kOutside));
    EXPECT_EQ(behind.began, 1);
    touches()->removeDelegate(&before);
    touches()->removeDelegate(&behind);
}

// Mend: a panel hidden by its script (or inside a hidden parent) shows nothing to tap,
// yet it went on claiming and swallowing every touch inside its rectangle, so the screen
// behind it refused taps there for as long as the panel stayed in the scene.
TEST_F(ShadeTest, HiddenPanelPassesTouchesOn)
{
    struct Case {
        const char* name;
        bool hideParent;
    };
    for (const Case c : { Case { "panel hidden", false }, Case { "parent hidden", true } }) {
        engine::Node* holder = engine::Node::create();
        luaShadeCCBLayer* layer = open(0.f);
        holder->addChild(layer);
        m_scene->addChild(holder);
        Probe behind;
        touches()->addTargetedDelegate(&behind, 2, true);
        (c.hideParent ? holder : static_cast<engine::Node*>(layer))->setVisible(false);
        testsupport::LogCapture logs;
        tap({ 700, 700 });
        EXPECT_EQ(behind.began, 1) << c.name;
        EXPECT_FALSE(logs.contains(kInside)) << c.name;
        (c.hideParent ? holder : static_cast<engine::Node*>(layer))->setVisible(true);
        tap({ 700, 700 });
        EXPECT_TRUE(logs.contains(kInside)) << c.name;
        EXPECT_EQ(behind.began, 1) << c.name << ": shown again, the panel swallows";
        touches()->removeDelegate(&behind);
        holder->removeFromParent();
    }
}

// Mend: with its root anchored at the centre the panel's rectangle is centred on the
// layer's position; the touch area follows the panel, not the layer's corner.
TEST_F(ShadeTest, HitTestFollowsTheRootWhateverItsAnchor)
{
    m_scene->addChild(open(0.5f));
    testsupport::LogCapture logs;
    tap({ 100, 400 }); // inside the drawn panel (70..570, 330..630)
    EXPECT_EQ(logs.lines(), (std::vector<std::string> { kInside }));
    logs.clear();
    tap({ 700, 700 }); // inside the layer's own rectangle only
    EXPECT_EQ(logs.lines(), (std::vector<std::string> { kOutside }));
}

TEST_F(ShadeTest, FullScreenClaimsEveryTouch)
{
    luaShadeCCBLayer* layer = open(0.5f, true);
    EXPECT_EQ(layer->getContentSize(), m_director->getWinSize());
    m_scene->addChild(layer);
    testsupport::LogCapture logs;
    tap({ 5, 5 });
    EXPECT_TRUE(logs.contains(kInside));
}

// Mend: the layer used to test the current flag when leaving the scene, so turning touches
// off while registered left it registered after it had gone.
TEST_F(ShadeTest, NoTouchesAfterLeavingEvenWhenTheFlagChanged)
{
    struct Case {
        const char* name;
        bool disableWhileIn;
    };
    for (const Case c : { Case { "plain exit", false }, Case { "flag off before exit", true } }) {
        luaShadeCCBLayer* layer = open(0.f);
        layer->retain();
        m_scene->addChild(layer);
        EXPECT_TRUE(layer->isRegisteredForTouches()) << c.name;
        if (c.disableWhileIn)
            layer->setIsTouchEnabled(false);
        layer->removeFromParent();
        EXPECT_FALSE(layer->isRegisteredForTouches()) << c.name;
        EXPECT_FALSE(touches()->isRegistered(static_cast<engine::TargetedTouchDelegate*>(layer))) << c.name;
        testsupport::LogCapture logs;
        tap({ 700, 700 });
        EXPECT_TRUE(logs.lines().empty()) << c.name;
        layer->release();
    }
    luaShadeCCBLayer* off = open(0.f);
    off->setIsTouchEnabled(false);
    m_scene->addChild(off);
    EXPECT_FALSE(off->isRegisteredForTouches());
}

// From a script: the dialog's button (priority -128) is asked before the layer (1).
TEST_F(ShadeTest, ScriptsOpenADialogWhoseButtonsCallHandlers)
{
    Document doc;
    doc.root = node("luaCCBLayer");
    doc.root.properties
        = { vec("contentSize", ValueType::Size, 300, 200), vec("position", ValueType::Position, 100, 100) };
    doc.root.children = { button("ok", "onOk", 150, 100) };
    ASSERT_TRUE(writeDocument(doc, m_temp.file("script.ccbi")));
    EXPECT_EQ(run(R"(
        closed = 0
        dialog = luaShadeCCBLayer:create()
        dialog:registerFunctionWithFuncName("onOk", function() closed = closed + 1 end)
        local ok = dialog:openCCBFile("script.ccbi")
        scene:addChild(dialog)
        local p = dialog:getPosition()
        return ok, p.x, p.y, tolua.type(dialog:controlButtonForName("ok"))
    )"),
        "true|100|100|ControlButton");
    tap({ 250, 200 });
    EXPECT_EQ(run("return closed"), "1");
}

} // namespace
