/*
 * Tests a gradient layer, a menu and its items loaded from one JSON scene, first with a native
 * owner and then from Lua. Both tests compile the text with ccbc into the temporary folder and
 * open the result, which hands out the named nodes and binds callbacks by name. Touches sent
 * through the dispatcher then show that the bindings reach the owner or the script.
 */
#include "LuaSceneFixture.h"
#include "SceneFixture.h"

#include "ccb/luaCCBNode.h"
#include "engine/ccb/NodeLoaderLibrary.h"
#include "engine/ccb/SceneReader.h"
#include "engine/label/LabelTTF.h"
#include "engine/menu/Menu.h"
#include "engine/menu/MenuItem.h"
#include "engine/scene/LayerGradient.h"

#include <map>

namespace {

using namespace engine;

const std::string kMenusJson = std::string(COURTSIDE_SOURCE_DIR) + "/tests/data/scene/menus.json";

// Members by name and native item callbacks, as a game's owner class would take them.
class Owner : public Ref, public SelectorResolver, public MemberVariableAssigner {
public:
    // Offers nothing, so the item callback checked below has to come through
    // onResolveControlSelector.
    SEL_MenuHandler onResolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    ControlHandler onResolveControlSelector(Ref* target, const char* name) override
    {
        ControlHandler h;
        // The cast turns a member of Owner into one of its base, which may only be called on a
        // real Owner; the test for target == this ensures that. Other names get the handler as
        // constructed.
        if (target == this && std::string(name) == "onPlay")
            h.selector = static_cast<SEL_ControlHandler>(&Owner::onPlay);
        return h;
    }
    bool onAssignMember(Ref*, const char* name, Node* node) override
    {
        // Stored without a retain, so an entry is good only while something else keeps the node. A
        // repeated name replaces the earlier entry.
        m_members[name] = node;
        return true;
    }
    void onPlay(Ref* from, unsigned) { m_senders.push_back(from); }

    std::map<std::string, Node*> m_members;
    std::vector<Ref*> m_senders;
};

class SceneMenusTest : public ccbtest::SceneFixture { };

// JSON -> ccbc -> compiled -> reader -> nodes for the gradient layer, the menu and both
// item kinds; the dump compiles back to the same bytes.
TEST_F(SceneMenusTest, TextToCompiledToNodesCarriesTheMenuAndGradientProperties)
{
    const std::string compiled = m_temp.file("menus.ccbi"), dumped = m_temp.file("menus.json");
    // Each step reads the file that the one before it wrote, hence ASSERT: after a failure the
    // byte comparison would mean nothing.
    ASSERT_EQ(ccbtest::ccbc("compile " + kMenusJson + " " + compiled), 0);
    ASSERT_EQ(ccbtest::ccbc("dump " + compiled + " " + dumped), 0);
    ASSERT_EQ(ccbtest::ccbc("compile " + dumped + " " + m_temp.file("again.ccbi")), 0);
    const auto bytes = ccbtest::readBytes(compiled);
    EXPECT_EQ(bytes, ccbtest::readBytes(m_temp.file("again.ccbi")));

    Owner owner;
    auto* reader = new SceneReader(NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
    Node* root = reader->readNodeGraphFromData(bytes.data(), bytes.size(), &owner, Size(640, 960), "menus");
    ASSERT_NE(root, nullptr);
    // Puts the nodes into the scene, which the touches below depend on, and keeps the tree alive
    // while the owner's plain pointers are in use.
    m_scene->addChild(root);

    // The map gives null for a name that was not assigned, and dynamic_cast gives null for another
    // class, so the ASSERT below catches both.
    auto* sky = dynamic_cast<LayerGradient*>(owner.m_members["sky"]);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->getContentSize(), Size(64, 32));
    EXPECT_EQ(sky->getStartColor(), (Color3B { 255, 0, 0 }));
    EXPECT_EQ(sky->getEndColor(), (Color3B { 0, 0, 255 }));
    EXPECT_EQ(sky->getStartOpacity(), 200);
    EXPECT_EQ(sky->getEndOpacity(), 100);
    EXPECT_EQ(sky->getVector(), Point(1, 0));
    EXPECT_EQ(sky->getBlendFunc(), (BlendFunc { 1, 771 }));
    EXPECT_EQ(sky->getOpacity(), 250);
    // Left corners carry the start, right ones the end, tinted by the layer's opacity.
    EXPECT_FLOAT_EQ(sky->getSquareColors()[0].r, 1.f);
    EXPECT_FLOAT_EQ(sky->getSquareColors()[3].b, 1.f);
    // Corner 2 is on the start side, so its alpha is the start opacity scaled by the layer's own:
    // 200/255 times 250/255, about 0.769.
    EXPECT_NEAR(sky->getSquareColors()[2].a, 200.f / 255 * 250 / 255, 1e-5);

    auto* menu = dynamic_cast<Menu*>(owner.m_members["menu"]);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->getTouchPriority(), Menu::kMenuTouchPriority);

    auto* play = dynamic_cast<MenuItemSprite*>(owner.m_members["play"]);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getParent(), menu);
    ASSERT_NE(play->getSelectedImage(), nullptr);
    ASSERT_NE(play->getDisabledImage(), nullptr);
    EXPECT_EQ(play->getContentSize(), play->getNormalImage()->getContentSize());
    EXPECT_TRUE(play->getNormalImage()->isVisible());
    EXPECT_FALSE(play->getSelectedImage()->isVisible());

    auto* quit = dynamic_cast<MenuItemLabel*>(owner.m_members["quit"]);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->getLabel()->getString(), "Quit");
    EXPECT_EQ(quit->getLabel()->getFontSize(), 20.f);
    EXPECT_FALSE(quit->isEnabled());
    EXPECT_EQ(quit->getLabel()->getColor(), (Color3B { 50, 60, 70 })); // disabled colour
    // The item has to keep its normal colour while the disabled one is shown, or enabling it could
    // not bring back 9, 8, 7.
    quit->setEnabled(true);
    EXPECT_EQ(quit->getLabel()->getColor(), (Color3B { 9, 8, 7 }));

    // A press shows the selected image; the lift activates through the owner's selector.
    touches()->touchBeganAt(1, { 100, 100 });
    EXPECT_TRUE(play->getSelectedImage()->isVisible());
    EXPECT_FALSE(play->getNormalImage()->isVisible());
    touches()->touchEndedAt(1, { 100, 100 });
    EXPECT_TRUE(play->getNormalImage()->isVisible());
    // One entry means that the press alone did not activate, and the sender is the item, not the
    // menu.
    EXPECT_EQ(owner.m_senders, std::vector<Ref*> { play });
    play->setEnabled(false);
    EXPECT_TRUE(play->getDisabledImage()->isVisible());
    EXPECT_FALSE(play->getNormalImage()->isVisible());
    // Drops the reference that came from new; the scene holds the nodes by now.
    reader->release();
}

class LuaSceneMenusTest : public ccbtest::LuaSceneFixture { };

// A tap on a menu item reaches the script function registered under its callback name
// before the file was opened, with ("", item); the typed look-ups give the real classes.
TEST_F(LuaSceneMenusTest, ATapOnAMenuItemReachesItsScriptHandler)
{
    ASSERT_EQ(ccbtest::ccbc("compile " + kMenusJson + " " + m_temp.file("menus.ccbi")), 0);
    // calls and panel are globals because later run chunks use them again. The last two look-ups
    // ask for an existing name under the wrong type and must give nil: "menu" is neither a menu
    // item nor a gradient layer.
    EXPECT_EQ(run(R"(
        calls = {}
        panel = luaCCBNode:create()
        scene:addChild(panel)
        panel:registerFunctionWithFuncName("onPlay", function(name, item)
            calls[#calls + 1] = "play:" .. name .. ":" .. tolua.type(item) .. ":" .. tostring(item:isEnabled())
        end)
        panel:registerFunctionWithFuncName("onQuit", function(name, item)
            calls[#calls + 1] = "quit:" .. tolua.type(item) .. ":" .. item:getLabel():getString()
        end)
        local opened = panel:openCCBFile("menus.ccbi")
        local sky = panel:layerGradientForName("sky")
        return tostring(opened), tolua.type(sky), sky:getStartOpacity(), sky:getVector().x,
            tolua.type(panel:menuForName("menu")), tolua.type(panel:menuItemForName("quit")),
            tostring(panel:menuItemForName("menu")), tostring(panel:layerGradientForName("menu"))
    )"),
        "true|LayerGradient|200|1|Menu|MenuItemLabel|nil|nil");
    tap({ 100, 100 });
    tap({ 100, 200 }); // quit starts disabled
    run(R"(panel:menuItemForName("quit"):setEnabled(true))");
    tap({ 100, 200 });
    // The empty name argument leaves the double colon after play. Quit appears once, for the tap
    // after setEnabled, since the tap while it was disabled added nothing.
    EXPECT_EQ(run("return table.concat(calls, ',')"), "play::MenuItemSprite:true,quit:MenuItemLabel:Quit");

    // Hidden mid-touch, the menu activates nothing and the next tap works.
    m_director->getTouchDispatcher()->touchBeganAt(1, { 100, 100 });
    // Hiding the menu drops the touch it was following, and showing it again before the lift must
    // not bring that touch back.
    run(R"(panel:menuForName("menu"):setVisible(false) panel:menuForName("menu"):setVisible(true))");
    m_director->getTouchDispatcher()->touchEndedAt(1, { 100, 100 });
    tap({ 100, 100 });
    // Two earlier calls and the last tap make 3. A 4 would mean that the dropped touch still
    // fired, and a 2 that the menu stayed stuck on it.
    EXPECT_EQ(run("return #calls"), "3");
}

} // namespace
