// The native sides of the menu widgets that scripts cannot reach: the tab bar's other
// constructors and its native callback, and the carousel's page delegate, heard beside
// the script handlers they come before.
#include "ext/support/WidgetWorld.h"

#include "ext/CircleUi.h"
#include "ext/TabButton.h"
#include "ext/TabItemButton.h"

#include "engine/scene/LayerColor.h"
#include "engine/sprite/Sprite.h"
#include "engine/touch/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// Builds tabs and sends touches straight to the director's dispatcher, so each test drives the
// widgets through the touch path and not by calling them.
class MenuWidgets : public widgettest::WidgetWorld {
protected:
    // Just the first sprite is given a size and a place, yet the tab bar test works out positions
    // from them. A tab at x = 220 that is 100 wide covers 170 to 270.
    TabItemButton* makeTab(float x)
    {
        Sprite* on = Sprite::create();
        Sprite* off = Sprite::create();
        on->setContentSize(Size(100, 40));
        on->setPosition(Point(x, 100));
        return TabItemButton::createWithSprites(on, off);
    }
    TouchDispatcher* touches() const { return m_director->getTouchDispatcher(); }
    // Began and ended share touch id 1 and the same point, with no move between, so this is a tap
    // and not a drag.
    void tap(Point p)
    {
        touches()->touchBeganAt(1, p);
        touches()->touchEndedAt(1, p);
    }
};

// Records the tabs it is told of, and how many taps the script had heard by then.
struct TabTarget : Ref {
    // Must be set before the first tap, as tabbed() uses it without a check.
    lua_State* L = nullptr;
    std::vector<int> tags;
    // Holds -1 where the global "seen" was not yet a table, which keeps "no script list" apart
    // from "an empty list" (0).
    std::vector<int> scriptCallsBefore;
    void tabbed(Node* tab)
    {
        tags.push_back(tab->getTag());
        lua_getglobal(L, "seen");
        scriptCallsBefore.push_back(lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : -1);
        // Takes the global off again, so the Lua stack is level when the bar goes on to its script
        // handler.
        lua_pop(L, 1);
    }
};

TEST_F(MenuWidgets, TabBarFromAListCallsTheNativeCallbackBeforeTheScript)
{
    TabItemButton* a = makeTab(220);
    TabItemButton* b = makeTab(320);
    TabItemButton* c = makeTab(420);
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    TabButton* bar = TabButton::createWithItemButtons(a, b, c, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getChildrenCount(), 3u);
    // The bar's x is the left edge of the first tab: 220 - 100 / 2 = 170. The tabs then become
    // relative to the bar, so b moves from 320 to 320 - 170 = 150.
    EXPECT_FLOAT_EQ(bar->getPositionX(), 170.f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 150.f);
    EXPECT_EQ(bar->getPriority(), TabButton::kDefaultPriority);

    TabButton* single = TabButton::createWithItem(makeTab(50));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getChildrenCount(), 1u);

    m_scene->addChild(bar);
    bar->setTouchEnabled(true);
    TabTarget target;
    target.L = L;
    bar->setTabButtonCallBack(&target, callfuncN_selector(TabTarget::tabbed));
    // Without a script handler the callback alone changes nothing.
    tap(Point(320, 100));
    EXPECT_EQ(target.tags, std::vector<int>({ 2 }));
    EXPECT_FALSE(b->isSelected());

    // Puts the native bar in a Lua global so that the chunk below can register a handler on it.
    m_engine->getLuaStack()->pushObject(bar, "TabButton");
    lua_setglobal(L, "bar");
    // "seen" is first created here, after the first tap. The handler returns true, and the tap
    // that follows does select its tab.
    ASSERT_EQ(run("seen = {}\n"
                  "bar:registerScriptTapHandler(function(tag) seen[#seen + 1] = tag; return true end)"),
        "");
    tap(Point(420, 100));
    EXPECT_EQ(target.tags, std::vector<int>({ 2, 3 }));
    // The -1 is the tap made before "seen" existed. The 0 shows the list still empty when tab 3
    // reached the native callback, and the next check finds 3 in it afterwards.
    EXPECT_EQ(target.scriptCallsBefore, std::vector<int>({ -1, 0 })) << "the native callback comes first";
    EXPECT_EQ(run("return #seen, seen[1]"), "1|3");
    EXPECT_TRUE(c->isSelected());
    // The target is a local of this test, so the bar must let go of it before the test returns.
    bar->setTabButtonCallBack(nullptr, nullptr);
    bar->removeFromParent();
}

struct PageRecorder : CircleUiPageDelegate {
    lua_State* L = nullptr;
    std::vector<int> pages;
    std::vector<int> scriptCallsBefore;
    void onPageChange(int page) override
    {
        pages.push_back(page);
        // There is no table check here, unlike in TabTarget: a missing "heard" would also count as
        // 0, so the script must create it before the first page change.
        lua_getglobal(L, "heard");
        scriptCallsBefore.push_back(static_cast<int>(lua_objlen(L, -1)));
        lua_pop(L, 1);
    }
};

TEST_F(MenuWidgets, CarouselTellsItsPageDelegateJustBeforeThePageHandler)
{
    CircleUi* carousel = CircleUi::create(Size(300, 100));
    Array* items = Array::create();
    for (int i = 0; i < 5; ++i)
        items->addObject(LayerColor::create(Color4B { 255, 255, 255, 255 }, 60, 60));
    // The return value is the number of nodes taken, here the whole list of five.
    ASSERT_EQ(carousel->addPersNodes(items, Size(60, 60)), 5);
    carousel->setPosition(Point(250, 500));
    m_scene->addChild(carousel);
    PageRecorder recorder;
    recorder.L = L;
    carousel->setPageDelegate(&recorder);
    EXPECT_EQ(carousel->getPageDelegate(), &recorder);
    m_engine->getLuaStack()->pushObject(carousel, "CircleUi");
    lua_setglobal(L, "carousel");
    ASSERT_EQ(run("heard = {}\n"
                  "carousel:registorOnPage(function(page) heard[#heard + 1] = page end)\n"
                  "carousel:setPage(2)\n"
                  "carousel:setPage(5)"),
        "");
    EXPECT_EQ(recorder.pages, std::vector<int>({ 2, 5 }));
    // 0 entries before the handler stored page 2, and 1 before it stored page 5. A handler called
    // first would give 1 and 2.
    EXPECT_EQ(recorder.scriptCallsBefore, std::vector<int>({ 0, 1 })) << "the delegate hears first";
    EXPECT_EQ(run("return heard[1], heard[2]"), "2|5");
    EXPECT_EQ(carousel->getReportedPage(), 5);
    EXPECT_EQ(carousel->getPageIndex(), 5);
    // Cleared for the same reason as a tab target: the recorder is a local and the carousel holds
    // its address.
    carousel->setPageDelegate(nullptr);
    carousel->removeFromParent();
}

} // namespace
