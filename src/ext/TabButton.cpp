/*
 * Lays tab items out in a row and turns taps on them into selection changes. The factories all end
 * in initWithArray, which takes over the items and places the bar. At run time touchBegan claims a
 * touch that starts on a touchable tab, and touchEnded looks up the tab again, runs the native
 * callback and then lets the script handler decide whether the selection moves.
 */
#include "ext/TabButton.h"

#include "engine/director/Director.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"
#include "engine/touch/TouchTracker.h"
#include "ext/TabItemButton.h"

#include <cstdarg>

using namespace engine;

TabButton::~TabButton()
{
    removeAllChildrenWithCleanup(true);
}

TabButton* TabButton::createWithArray(Array* items)
{
    auto* bar = new TabButton();
    if (!bar->initWithArray(items)) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

TabButton* TabButton::createWithItem(TabItemButton* item)
{
    return createWithItemButtons(item, nullptr);
}

TabButton* TabButton::createWithItemButtons(TabItemButton* item, ...)
{
    va_list list;
    va_start(list, item);
    TabButton* bar = createWithItems(item, list);
    va_end(list);
    return bar;
}

TabButton* TabButton::createWithItems(TabItemButton* item, va_list list)
{
    Array* items = Array::create();
    // Stops at the first null, so the list has to end with one; a null first item gives a bar
    // without tabs.
    for (TabItemButton* next = item; next; next = va_arg(list, TabItemButton*))
        items->addObject(next);
    return createWithArray(items);
}

bool TabButton::initWithArray(Array* items)
{
    if (!Layer::init())
        return false;
    Point cursor;
    Point sum;
    int placed = 0;
    float width = 0.f;
    float height = 0.f;
    if (items) {
        for (Ref* object : *items) {
            auto* item = dynamic_cast<TabItemButton*>(object);
            // An item already in another node would not be added, yet it would widen the
            // bar and pull its centre.
            if (!item || item->getParent())
                continue;
            // Read before setPosition below overwrites it. Two 100 x 40 tabs with centred anchors
            // at (150, 50) and (250, 50) sum to (400, 100); inside the bar they go to (50, 20) and
            // (150, 20), and the bar to (100, 30), which leaves both where they were.
            sum = sum + item->getPosition();
            addChild(item);
            Point anchor = item->getAnchorPointInPoints();
            width += item->getContentSize().width;
            height = item->getContentSize().height;
            // The cursor carries the previous item's anchor height, which would otherwise add up
            // from tab to tab.
            cursor.y = 0.f;
            Point position = cursor + anchor;
            item->setPosition(position);
            cursor = position + Point(anchor.x, 0.f);
            ++placed;
        }
        items->removeAllObjects();
    }
    setContentSize(Size(width, height));
    // Without items there is no centre to find: the bar stays where it is.
    if (placed > 0) {
        float n = static_cast<float>(placed);
        setPosition(Point(sum.x / n - width * 0.5f, sum.y / n - height * 0.5f));
    }
    return true;
}

void TabButton::setTabButtonCallBack(Ref* target, SEL_CallFuncN selector)
{
    m_target = target;
    m_selector = selector;
}

TabItemButton* TabButton::isTouchInside(Touch* touch) const
{
    if (!touch)
        return nullptr;
    // Bar space is also the space of the children's bounding boxes, so the two can be compared
    // directly.
    Point p = convertTouchToNodeSpace(touch);
    for (Ref* object : *getChildren()) {
        auto* item = dynamic_cast<TabItemButton*>(object);
        if (item && item->isTouch() && item->boundingBox().containsPoint(p))
            return item;
    }
    return nullptr;
}

void TabButton::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_priority, true);
}

bool TabButton::touchBegan(Touch* touch, Event*)
{
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    // A selected tab claims the touch too, so the tap is swallowed although touchEnded then
    // ignores it.
    return isTouchInside(touch) != nullptr;
}

void TabButton::touchEnded(Touch* touch, Event*)
{
    // A bar hidden while the finger was down takes no tap.
    if (!TouchTracker::isShownWithAncestors(this))
        return;
    // The tab under the lifted finger counts: a touch that starts on one tab and ends on another
    // taps the second.
    TabItemButton* tab = isTouchInside(touch);
    if (!tab || tab->isSelected())
        return;
    // The callbacks may remove the bar or the tab.
    RetainGuard barAlive(this);
    RetainGuard tabAlive(tab);
    if (m_target && m_selector)
        (m_target->*m_selector)(tab);
    // Without a script handler nobody can approve the tap, so the selection stays as it is.
    if (!m_tapHandler)
        return;
    if (m_tapHandler.call(tab->getTag()) != 1)
        return;
    // Approved, but the handler may have moved the tab out of this bar meanwhile.
    if (tab->getParent() != this)
        return;
    // Going through every tab, not just the old and new one, leaves exactly one selected whatever
    // the state was before.
    for (Ref* object : *getChildren()) {
        if (auto* item = dynamic_cast<TabItemButton*>(object))
            item->setSelected(item == tab);
    }
}
