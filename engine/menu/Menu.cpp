/*
 * Turns a single tracked touch into selection and activation of child menu items. touchBegan
 * claims the touch when itemForTouch finds an item, touchMoved lets the selection follow the
 * finger, and touchEnded clears the touch state before it activates anything. select pairs each
 * retain with a later release, while m_tracking records that a claimed touch is under way, even
 * when the finger is on no item.
 */
#include "engine/menu/Menu.h"

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/menu/MenuItem.h"
#include "engine/script/ScriptHandler.h"
#include "engine/touch/Touch.h"

#include <algorithm>

namespace engine {

namespace {
bool shown(const Node* node)
{
    // A node under a hidden ancestor is not on screen, so the whole parent chain has to be
    // visible.
    for (const Node* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return true;
}
} // namespace

Menu* Menu::create()
{
    return createAndInit(&Menu::init);
}

Menu::~Menu()
{
    if (m_selectedItem)
        m_selectedItem->release();
}

bool Menu::init()
{
    if (!Layer::init())
        return false;
    setTouchMode(TouchMode::OneByOne);
    setSwallowsTouches(true);
    setTouchPriority(kMenuTouchPriority);
    setTouchEnabled(true);
    return true;
}

void Menu::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        resetTouch();
}

void Menu::setVisible(bool visible)
{
    Layer::setVisible(visible);
    if (!visible)
        resetTouch();
}

void Menu::onExit()
{
    resetTouch();
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // Deselects while the child still belongs to the menu, so it gets its unselected() call before
    // removal.
    if (child && child == m_selectedItem)
        select(nullptr);
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    select(nullptr);
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::select(MenuItem* item)
{
    // Moves within one item end here, so selected() is not called again for each of them.
    if (item == m_selectedItem)
        return;
    if (m_selectedItem) {
        // The old item is told first, because the release may drop its last reference.
        m_selectedItem->unselected();
        m_selectedItem->release();
    }
    m_selectedItem = item;
    if (m_selectedItem) {
        m_selectedItem->retain();
        m_selectedItem->selected();
    }
}

void Menu::resetTouch()
{
    select(nullptr);
    m_tracking = false;
}

MenuItem* Menu::itemForTouch(Touch* touch) const
{
    Array* children = getChildren();
    // The last child draws on top, so it is asked first.
    for (unsigned i = children->count(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(children->objectAtIndex(i));
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // The touch is brought into the item's own space and tested against a rectangle from (0,
        // 0) to its content size.
        const Point local = item->convertToNodeSpace(touch->getLocation());
        const Size& size = item->getContentSize();
        if (Rect(0, 0, size.width, size.height).containsPoint(local))
            return item;
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* touch, Event* event)
{
    (void)event;
    // A second finger is refused while one is being tracked.
    if (m_tracking || !m_enabled || !isRunning() || !shown(this))
        return false;
    MenuItem* item = itemForTouch(touch);
    if (!item)
        return false;
    m_tracking = true;
    select(item);
    return true;
}

void Menu::touchMoved(Touch* touch, Event* event)
{
    (void)event;
    // Sliding off an item selects null but keeps tracking, so sliding back, or onto another item,
    // selects again.
    if (m_tracking)
        select(itemForTouch(touch));
}

void Menu::touchEnded(Touch* touch, Event* event)
{
    (void)event;
    if (!m_tracking)
        return;
    // The item under the finger now, so one disabled or removed mid-touch is not activated.
    MenuItem* item = itemForTouch(touch);
    // Decided before resetTouch clears m_selectedItem. An item that was not already selected when
    // the finger lifted is not activated.
    const bool activate = item && item == m_selectedItem && m_enabled && shown(this);
    // resetTouch drops the selection's reference and the handler may remove the menu, so both are
    // held until this method returns.
    RetainGuard alive(this);
    RetainGuard itemAlive(item);
    resetTouch();
    if (activate)
        item->activate();
}

void Menu::touchCancelled(Touch* touch, Event* event)
{
    (void)touch, (void)event;
    resetTouch();
}

void Menu::alignItemsVertically(float padding)
{
    Array* children = getChildren();
    // Starts one padding short because each item adds one. Heights 20 and 30 with padding 5 give
    // -5 + 25 + 35 = 55, so y starts at 27.5 and the items are centred at 17.5 and -12.5. Placing
    // by centre relies on an anchor of (0.5, 0.5).
    float height = -padding;
    for (unsigned i = 0; i < children->count(); ++i)
        if (auto* n = dynamic_cast<Node*>(children->objectAtIndex(i)))
            height += n->getContentSize().height * n->getScaleY() + padding;
    float y = height / 2.f;
    for (unsigned i = 0; i < children->count(); ++i) {
        auto* n = dynamic_cast<Node*>(children->objectAtIndex(i));
        if (!n)
            continue;
        const float h = n->getContentSize().height * n->getScaleY();
        n->setPosition(Point(0.f, y - h / 2.f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding)
{
    Array* children = getChildren();
    // The same sum along x: widths 40 and 60 with padding 10 give 110, so x starts at -55 and the
    // centres fall at -35 and 25.
    float width = -padding;
    for (unsigned i = 0; i < children->count(); ++i)
        if (auto* n = dynamic_cast<Node*>(children->objectAtIndex(i)))
            width += n->getContentSize().width * n->getScaleX() + padding;
    float x = -width / 2.f;
    for (unsigned i = 0; i < children->count(); ++i) {
        auto* n = dynamic_cast<Node*>(children->objectAtIndex(i));
        if (!n)
            continue;
        const float w = n->getContentSize().width * n->getScaleX();
        n->setPosition(Point(x + w / 2.f, 0.f));
        x += w + padding;
    }
}

} // namespace engine
