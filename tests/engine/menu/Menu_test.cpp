#include "engine/menu/Menu.h"

#include "engine/director/DirectorFixture.h"
#include "engine/menu/MenuItem.h"
#include "engine/scene/Layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// A menu at the origin with two 80 x 40 items: "a" centred at (100, 100) spanning
// (60..140, 80..120), "b" centred at (100, 200). Activations are recorded by name.
class MenuTest : public testsupport::DirectorFixture {
public:
    // For the table of cases below.
    using DirectorFixture::m_scene;
    using DirectorFixture::touches;

protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        m_menu = Menu::create();
        m_menu->setPosition(Point(0, 0));
        m_a = item("a", Point(100, 100));
        m_b = item("b", Point(100, 200));
        m_scene->addChild(m_menu);
    }
    MenuItem* item(const char* name, const Point& at)
    {
        MenuItem* i = MenuItem::create();
        i->setContentSize(Size(80, 40));
        i->setPosition(at);
        i->setCallback([this, name](MenuItem*) { m_activated.push_back(name); });
        m_menu->addChild(i);
        return i;
    }
    void tap(const Point& at)
    {
        touches()->touchBeganAt(7, at);
        touches()->touchEndedAt(7, at);
    }
    std::vector<std::string> take()
    {
        auto e = m_activated;
        m_activated.clear();
        return e;
    }

public:
    Menu* m_menu = nullptr;
    MenuItem* m_a = nullptr;
    MenuItem* m_b = nullptr;
    std::vector<std::string> m_activated;
};

TEST_F(MenuTest, AnItemIsSelectedWhileTheFingerIsInsideAndActivatedOnReleaseInside)
{
    touches()->touchBeganAt(1, { 100, 100 });
    EXPECT_TRUE(m_a->isSelected());
    EXPECT_EQ(m_menu->getSelectedItem(), m_a);
    touches()->touchMovedAt(1, { 300, 100 }); // off every item
    EXPECT_FALSE(m_a->isSelected());
    touches()->touchMovedAt(1, { 139, 119 }); // back inside, at its corner
    EXPECT_TRUE(m_a->isSelected());
    touches()->touchEndedAt(1, { 139, 119 });
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_EQ(take(), std::vector<std::string> { "a" });

    // Released outside: nothing. Slid onto the other item: that one is activated.
    touches()->touchBeganAt(1, { 100, 100 });
    touches()->touchEndedAt(1, { 300, 100 });
    EXPECT_TRUE(take().empty());
    touches()->touchBeganAt(1, { 100, 100 });
    touches()->touchMovedAt(1, { 100, 200 });
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_TRUE(m_b->isSelected());
    touches()->touchEndedAt(1, { 100, 200 });
    EXPECT_EQ(take(), std::vector<std::string> { "b" });

    // A touch off the items is not claimed: it goes on to a layer below.
    struct Catcher : Layer {
        int m_began = 0;
        bool touchBegan(Touch*, Event*) override { return ++m_began, true; }
    };
    auto* catcher = new Catcher();
    catcher->init();
    catcher->autorelease();
    catcher->setTouchMode(TouchMode::OneByOne);
    catcher->setTouchEnabled(true);
    m_scene->addChild(catcher);
    tap({ 300, 300 });
    EXPECT_EQ(catcher->m_began, 1);
    tap({ 100, 100 }); // claimed by the menu first (priority -128) and swallowed
    EXPECT_EQ(catcher->m_began, 1);
    EXPECT_EQ(take(), std::vector<std::string> { "a" });
}

TEST_F(MenuTest, DisabledOrHiddenItemsAreNeitherSelectedNorActivated)
{
    m_a->setEnabled(false);
    touches()->touchBeganAt(1, { 100, 100 });
    EXPECT_FALSE(m_a->isSelected());
    touches()->touchEndedAt(1, { 100, 100 });
    m_a->setEnabled(true);
    m_b->setVisible(false);
    tap({ 100, 200 });
    EXPECT_TRUE(take().empty());
    tap({ 100, 100 });
    EXPECT_EQ(take(), std::vector<std::string> { "a" });
}

// A touch the menu stops hearing, or whose item goes, activates nothing and leaves no
// selection behind: the next tap works.
TEST_F(MenuTest, ALostTouchLeavesTheNextTouchWorking)
{
    struct Case {
        const char* what;
        void (*lose)(MenuTest&);
        bool releaseAfter; // whether the finger then lifts as usual
    };
    const Case cases[] = {
        { "touch cancelled",
            [](MenuTest& t) {
                t.touches()->touchCancelledAt(1, { 100, 100 });
            },
            false },
        { "menu disabled and enabled again",
            [](MenuTest& t) {
                t.m_menu->setEnabled(false);
                t.m_menu->setEnabled(true);
            },
            true },
        { "menu hidden and shown again",
            [](MenuTest& t) {
                t.m_menu->setVisible(false);
                t.m_menu->setVisible(true);
            },
            true },
        { "menu out of the scene and back",
            [](MenuTest& t) {
                t.m_menu->retain();
                t.m_menu->removeFromParentAndCleanup(false);
                t.m_scene->addChild(t.m_menu);
                t.m_menu->release();
            },
            true },
        { "item disabled", [](MenuTest& t) { t.m_a->setEnabled(false); }, true },
        { "item removed",
            [](MenuTest& t) {
                t.m_a->retain(); // kept so the next tap can find it again
                t.m_a->removeFromParent();
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        touches()->touchBeganAt(1, { 100, 100 });
        ASSERT_TRUE(m_a->isSelected());
        c.lose(*this);
        EXPECT_FALSE(m_a->isSelected());
        if (c.releaseAfter)
            touches()->touchEndedAt(1, { 100, 100 });
        EXPECT_EQ(m_menu->getSelectedItem(), nullptr);
        EXPECT_TRUE(take().empty());

        // Restore what the case took away, then tap again.
        if (!m_a->getParent()) {
            m_menu->addChild(m_a);
            m_a->release();
        }
        m_a->setEnabled(true);
        tap({ 100, 100 });
        EXPECT_EQ(take(), std::vector<std::string> { "a" });
    }
}

// A callback that removes the menu (closing it) is safe, and so is one on a hidden
// ancestor's item: a hidden parent keeps the touch from starting.
TEST_F(MenuTest, ACallbackMayRemoveItsMenu)
{
    m_a->setCallback([this](MenuItem* self) {
        m_activated.push_back(self->isSelected() ? "selected" : "a");
        m_menu->removeFromParent();
    });
    m_menu->retain();
    tap({ 100, 100 });
    EXPECT_EQ(take(), std::vector<std::string> { "a" }); // unselected before the callback runs
    EXPECT_EQ(m_menu->getParent(), nullptr);
    EXPECT_EQ(m_menu->getSelectedItem(), nullptr);
    m_menu->release();
    drain();

    auto* holder = Layer::create();
    m_scene->addChild(holder);
    m_menu = Menu::create();
    holder->addChild(m_menu);
    m_a = item("a", Point(100, 100));
    holder->setVisible(false);
    tap({ 100, 100 });
    EXPECT_TRUE(take().empty());
    holder->setVisible(true);
    tap({ 100, 100 });
    EXPECT_EQ(take(), std::vector<std::string> { "a" });
}

TEST_F(MenuTest, ItemsAlignInAColumnOrARowAboutTheOrigin)
{
    m_menu->alignItemsVertically(10);
    EXPECT_EQ(m_a->getPosition(), Point(0, 25));
    EXPECT_EQ(m_b->getPosition(), Point(0, -25));
    m_menu->alignItemsHorizontally(0);
    EXPECT_EQ(m_a->getPosition(), Point(-40, 0));
    EXPECT_EQ(m_b->getPosition(), Point(40, 0));
}

} // namespace
