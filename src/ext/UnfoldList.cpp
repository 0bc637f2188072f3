/*
 * Stacks the headers of a data source from top to bottom in a vertical scroll view and restacks
 * them when one is tapped. touchBegan filters and tracks touches; touchEnded offers a tap to the
 * headers and hands the tag of the one that took it to refresh, which folds the others, tells the
 * click handler and has setItemsPosition lay the stack out and scroll to the chosen header. Tag 0
 * means that no header is chosen. The list retains its headers and registers for touches only
 * while it is running and init has finished.
 */
#include "ext/UnfoldList.h"

#include "engine/director/Director.h"
#include "engine/renderer/ClippedVisit.h"
#include "engine/scene/LayerColor.h"
#include "engine/scroll/ScrollView.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"
#include "ext/UnfoldListDataSource.h"
#include "ext/UnfoldListItem.h"

#include <algorithm>

using namespace engine;

UnfoldList::UnfoldList() = default;

UnfoldList::~UnfoldList()
{
    // Does nothing when onExit has already withdrawn the list.
    unregisterTouches();
    clearHeaders();
}

UnfoldList* UnfoldList::create(
    UnfoldListDataSource* dataSource, const char* name, float gap, Size size, int clickHandler, bool animate)
{
    auto* list = new UnfoldList();
    // Set before init, whose own refresh may already use the flag up.
    list->m_animateNextMove = animate;
    if (!list->init(dataSource, name, gap, size, clickHandler)) {
        delete list;
        return nullptr;
    }
    list->autorelease();
    return list;
}

bool UnfoldList::init(UnfoldListDataSource* dataSource, const char*, float gap, Size size, int clickHandler)
{
    // Adopted first, so that a failure below still releases it with the list.
    m_clickHandler.set(clickHandler);
    m_dataSource = dataSource;
    m_gap = gap;
    m_viewSize = size;
    setContentSize(size);

    m_container = LayerColor::create(Color4B(100, 100, 24, 0), size.width, size.height);
    if (!m_container)
        return false;
    m_scrollView = ScrollView::create(size, m_container);
    if (!m_scrollView)
        return false;
    m_scrollView->setDirection(kScrollViewDirectionVertical);
    m_scrollView->setPosition(Point(0.f, 0.f));
    addChild(m_scrollView);

    clearHeaders();
    // Starts with the gap above the first header; each header then adds its height and the gap
    // below it.
    m_totalHeight = m_gap;
    int expandedTag = 0;
    const unsigned count = dataSource ? dataSource->numberOfItemsInUnfoldList(this) : 0;
    m_headers.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        UnfoldListItem* header = dataSource->UnfoldListItemAtIndex(this, i);
        // A null or repeated entry would be stacked twice or not at all.
        if (!header || std::find(m_headers.begin(), m_headers.end(), header) != m_headers.end())
            continue;
        // Retained before it leaves an earlier parent, which may hold the last reference.
        header->retain();
        header->removeFromParentAndCleanup(false);
        m_container->addChild(header, 1);
        m_headers.push_back(header);
        m_totalHeight += header->getHeight() + m_gap;
        // If several headers report being expanded, the tag of the last one wins and the refresh
        // below folds the rest.
        if (header->expand())
            expandedTag = header->getTag();
    }
    // Lines the top of the content up with the top of the view: a view of 300 with content of 500
    // gives y -200.
    m_scrollView->setContentOffset(Point(0.f, m_viewSize.height - m_totalHeight), false);

    {
        RetainGuard keep(this);
        refresh(expandedTag);
    }
    // Set last: until now onEnter would not have registered for touches. A list that is already
    // running gets no further onEnter, so it registers here.
    m_clipping = true;
    if (isRunning())
        registerTouches();
    return true;
}

Node* UnfoldList::getContainer() const
{
    return m_container;
}

void UnfoldList::clearHeaders()
{
    for (UnfoldListItem* header : m_headers)
        header->release();
    m_headers.clear();
}

UnfoldListItem* UnfoldList::headerByTag(int tag) const
{
    for (UnfoldListItem* header : m_headers)
        if (header->getTag() == tag)
            return header;
    return nullptr;
}

// --- stacking --------------------------------------------------------------------------

void UnfoldList::regetSize()
{
    if (!m_container)
        return;
    float total = 0.f;
    for (UnfoldListItem* header : m_headers)
        total += header->getHeight();
    // One more gap than headers: three of height 50 with a gap of 10 make 150 + 4 * 10 = 190.
    m_totalHeight = total + static_cast<float>(m_headers.size() + 1) * m_gap;
    Size content(m_container->getContentSize().width, m_totalHeight);
    m_container->setContentSize(content);
    m_scrollView->setContentSize(content);
}

void UnfoldList::setItemsPosition(int tag)
{
    if (!m_container)
        return;
    // Heights change as headers fold and unfold, so the total has to be taken anew before anything
    // is placed.
    regetSize();
    const float x = getContentSize().width * 0.5f;
    // y is a header's upper edge. With a total of 190, a gap of 10 and heights of 50, the headers
    // go to 180, 120 and 60, which leaves one gap at the bottom.
    float y = m_totalHeight - m_gap;
    for (UnfoldListItem* header : m_headers) {
        header->setPosition(Point(x, y));
        y -= header->getHeight() + m_gap;
    }
    if (tag == 0)
        return;
    UnfoldListItem* header = headerByTag(tag);
    if (!header)
        return;
    // b is the content height to bring to the view's top. With a view of 300 and content of 500, a
    // header at 400 gives 410 and an offset of -110; one at 100 gives 110, which is raised to 300
    // for an offset of 0.
    float b = header->getPositionY() + m_gap;
    // Never past the end: the list's bottom stays at the view's bottom.
    if (b < m_viewSize.height && m_viewSize.height <= m_totalHeight)
        b = m_viewSize.height;
    m_scrollView->setContentOffsetScrolling(Point(0.f, m_viewSize.height - b), m_animateNextMove);
    // The flag covers a single move; later ones jump unless it is set again.
    m_animateNextMove = false;
}

void UnfoldList::refresh(int tag)
{
    for (UnfoldListItem* header : m_headers)
        if (header->getTag() != tag)
            header->expand(false);
    if (m_clickHandler) {
        // The handler may remove the list (and its wrapper) from the scene.
        RetainGuard keep(this);
        m_clickHandler.call(tag);
    }
    // Comes last, so that the folding above and any height the handler changed are part of the new
    // layout.
    setItemsPosition(tag);
}

int UnfoldList::touchItems(Touch* touch)
{
    int tag = -1;
    for (UnfoldListItem* header : m_headers)
        if (header->touch(this, touch))
            tag = header->getTag();
    return tag;
}

// --- touches ---------------------------------------------------------------------------

void UnfoldList::registerTouches()
{
    // Both init and onEnter register, so the flag keeps the list from being added twice.
    if (m_registered)
        return;
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, false);
    m_registered = true;
}

void UnfoldList::unregisterTouches()
{
    if (!m_registered)
        return;
    Director::getInstance()->getTouchDispatcher()->removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    m_registered = false;
}

void UnfoldList::onEnter()
{
    Node::onEnter();
    // Registered on every entry, so the list takes taps again after re-entering.
    if (m_clipping)
        registerTouches();
}

void UnfoldList::onExit()
{
    unregisterTouches();
    // The list hears nothing more of touches still down, and left in the tracker they would count
    // against the next touchBegan.
    m_touches.reset();
    Node::onExit();
}

void UnfoldList::setVisible(bool visible)
{
    // A finger that is down while the list hides is forgotten; touchEnded then finds it untracked
    // and ignores it.
    if (!visible)
        m_touches.reset();
    Node::setVisible(visible);
}

Rect UnfoldList::getViewRect() const
{
    Rect rect = scaledViewRect(this, m_viewSize);
    const Size& content = getContentSize();
    if (content.width != m_viewSize.width || content.height != m_viewSize.height)
        rect.origin.y += content.height - m_viewSize.height;
    // Cuts a strip off the top, both for drawing and for touches, as visit and touchBegan share
    // this rectangle.
    rect.size.height -= kTopInset;
    return rect;
}

bool UnfoldList::touchBegan(Touch* touch, Event*)
{
    // Hidden, the list shows nothing to tap.
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    m_touches.dropEndedTouches();
    // Up to three touches are tracked at once, and none may join after a drag has begun.
    if (m_touches.count() > 2 || m_touches.isTouchMoved())
        return false;
    Point world = getParent() ? getParent()->convertToWorldSpace(getParent()->convertTouchToNodeSpace(touch))
                              : touch->getLocation();
    if (!getViewRect().containsPoint(world))
        return false;
    m_touches.track(touch);
    // Only the first finger sets the reference point. While a second is down, touchMoved and the
    // tap test both stand aside.
    if (m_touches.count() == 1) {
        m_touches.setTouchPoint(convertTouchToNodeSpace(touch));
        m_touches.setTouchMoved(false);
    }
    return true;
}

void UnfoldList::touchMoved(Touch* touch, Event*)
{
    if (m_touches.count() != 1 || !m_touches.isTracked(touch))
        return;
    Point now = convertTouchToNodeSpace(touch);
    Point d = now - m_touches.getTouchPoint();
    // The reference point stays put until the drag starts, so slow movement adds up; after that,
    // every step counts. Only vertical travel can start a drag.
    if (!m_touches.isTouchMoved() && !TouchTracker::reachesDragStart(d.y))
        return;
    if (getViewRect().containsPoint(convertToWorldSpace(now))) {
        m_touches.setTouchPoint(now);
        m_touches.setTouchMoved(true);
    }
}

void UnfoldList::touchEnded(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    RetainGuard keep(this);
    // The end is taken while hidden too (to clear the state), but a hidden list is not
    // tapped.
    if (m_touches.count() == 1 && !m_touches.isTouchMoved() && TouchTracker::isShownWithAncestors(this)) {
        Point inParent = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch->getLocation();
        // The bounding box is in the parent's coordinates, hence the point converted through the
        // parent.
        if (boundingBox().containsPoint(inParent)) {
            int tag = -1;
            // Kept apart from the tag, so that a header whose tag is -1 still counts as tapped. If
            // several headers take the touch, the last one's tag is used.
            bool taken = false;
            for (UnfoldListItem* header : m_headers)
                if (header->touch(this, touch)) {
                    tag = header->getTag();
                    taken = true;
                }
            if (taken)
                refresh(tag);
        }
    }
    // Only now, since the tap test above needs this touch in the count.
    m_touches.untrack(touch);
    // The mark outlives each single finger until the last is up, so one left over from a drag
    // cannot end as a tap.
    if (m_touches.empty())
        m_touches.setTouchMoved(false);
}

void UnfoldList::touchCancelled(Touch* touch, Event*)
{
    if (!m_touches.untrack(touch))
        return;
    if (m_touches.empty())
        m_touches.setTouchMoved(false);
}

// --- drawing ---------------------------------------------------------------------------

void UnfoldList::visit()
{
    if (!isVisible())
        return;
    if (m_clipping)
        visitClipped(this, getViewRect());
    else
        Node::visit();
}
