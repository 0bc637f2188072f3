/*
 * Scrolls a horizontal strip of tagged items page by page, by drag or on request, with an optional
 * second strip moving along. setContainer lays out both strips and adds them between two empty
 * companion nodes that copy the main strip's offset. Page requests go through moveByTag, which
 * turns a page into an offset and moves there at once or by actions; the end call clears
 * m_animating and reports the page. A released drag picks a page from the strip's position and
 * takes the same path. While m_animating is set, page requests and drag steps are dropped.
 */
#include "ext/StepView.h"

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseInOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/renderer/ClippedVisit.h"
#include "engine/touch/ScrollBounds.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

using namespace engine;

namespace {

// The page a snap goes to after the item tagged tag; a script's tag near INT_MAX stays
// there instead of overflowing.
int pageAfter(int tag, int pages)
{
    return static_cast<int>(std::min<long long>(static_cast<long long>(tag) + pages, INT_MAX));
}

} // namespace

StepView::StepView() = default;

StepView::~StepView()
{
    removeAllChildrenWithCleanup(true);
    holdNode(m_followNode, nullptr);
    holdNode(m_frontNode, nullptr);
    holdNode(m_shadow, nullptr);
    holdNode(m_container, nullptr);
}

// Retains the new node before releasing the old one, so that passing the node already in the slot
// cannot destroy it. A null node just empties the slot.
void StepView::holdNode(Node*& slot, Node* node)
{
    if (node)
        node->retain();
    if (slot)
        slot->release();
    slot = node;
}

StepView* StepView::create()
{
    return createAndInit(&StepView::init);
}

StepView* StepView::create(Size viewSize, Node* container)
{
    return createAndInit(&StepView::initWithViewSize, viewSize, container);
}

bool StepView::init()
{
    return initWithViewSize(Size(kDefaultViewSize, kDefaultViewSize), nullptr);
}

bool StepView::initWithViewSize(Size viewSize, Node* container)
{
    if (!Layer::init())
        return false;
    if (!container) {
        container = Layer::create();
        if (!container)
            return false;
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(Point(0.f, 0.f));
    }
    // Held before it leaves its old parent, whose reference may have been the last one.
    holdNode(m_container, container);
    m_container->removeFromParentAndCleanup(false);
    setViewSize(viewSize);
    setTouchEnabled(true);
    m_touches.reset();
    m_clippingToBounds = true;
    m_container->setPosition(Point(0.f, 0.f));
    // One view width per second: in a view 300 wide, a move of 150 takes half a second.
    m_moveSpeed = viewSize.width;
    addChild(m_container);
    return true;
}

// --- layout ----------------------------------------------------------------------------

void StepView::setViewSize(Size size)
{
    m_viewSize = size;
    // Calls the Node version on purpose: this class's own setContentSize and getContentSize speak
    // for the container, so the view's own size is kept in m_viewSize and the base node.
    Node::setContentSize(size);
}

void StepView::setContentSize(const Size& size)
{
    if (m_container)
        m_container->setContentSize(size);
}

const Size& StepView::getContentSize() const
{
    return m_container ? m_container->getContentSize() : Node::getContentSize();
}

void StepView::addChild(Node* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void StepView::addChild(Node* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

// The other overloads end here, so every child added through them is positioned by its bottom left
// corner. The offset arithmetic counts on that for the strips.
void StepView::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(Point(0.f, 0.f));
    Layer::addChild(child, zOrder, tag);
}

// Places the items of node in a row in the order of their tags, from 0 to the child count minus 1,
// and returns the size of the row. Positions are item centres: two items 100 wide with a spacing
// of 10 get x 60 and 170, and the width is 2 * 100 + 2 * 10 = 220. The height is that of the last
// item placed, so items are expected to be equally tall.
Size StepView::getContainerSize(Node* node, float spacing)
{
    if (!node)
        return Size();
    const unsigned n = node->getChildrenCount();
    float width = 0.f;
    float height = 0.f;
    unsigned placed = 0;
    Node* previous = nullptr;
    for (unsigned i = 0; i < n; ++i) {
        // A strip whose tags skip a number leaves that place out instead of failing.
        Node* item = node->getChildByTag(static_cast<int>(i));
        if (!item)
            continue;
        const Size& size = item->getContentSize();
        if (!previous)
            item->setPosition(Point(spacing + size.width / 2.f, size.height / 2.f));
        else
            item->setPosition(Point(previous->getPositionX() + previous->getContentSize().width / 2.f
                    + spacing + size.width / 2.f,
                previous->getPositionY()));
        width += size.width;
        height = size.height;
        ++placed;
        previous = item;
    }
    if (placed == 0)
        return Size();
    return Size(width + static_cast<float>(placed) * spacing, height);
}

void StepView::setContainer(Node* container, Node* shadow)
{
    if (!container)
        return;
    // Both are kept alive across the emptying: either may be a child of this view whose
    // last reference is the child list (setContainer(getContainer(), ...)).
    RetainGuard keepContainer(container);
    RetainGuard keepShadow(shadow);
    removeAllChildrenWithCleanup(true);
    // The cleanup stopped any animated move, whose end would have cleared this.
    m_animating = false;
    holdNode(m_container, container);
    // The same node cannot serve as both strips; given twice, it is the container only.
    holdNode(m_shadow, shadow == container ? nullptr : shadow);
    m_container->removeFromParentAndCleanup(false);

    // The companions are made anew each time, since the emptying above took the old ones out of
    // the view. This one lies behind the strip, the one at order 2 in front of it.
    Node* follow = Node::create();
    holdNode(m_followNode, follow);
    addChild(follow, 0, 0);

    m_container->ignoreAnchorPointForPosition(false);
    m_container->setAnchorPoint(Point(0.f, 0.f));
    m_container->setContentSize(getContainerSize(m_container, m_pspace));
    float h = m_container->getContentSize().height;

    if (m_shadow) {
        m_shadow->removeFromParentAndCleanup(false);
        m_shadow->ignoreAnchorPointForPosition(false);
        m_shadow->setAnchorPoint(Point(0.f, 0.f));
        addChild(m_shadow, 0);
        m_shadow->setContentSize(getContainerSize(m_shadow, m_mspace));
        // The second strip sits above the first. With a container 100 high, a shadow 40 high and
        // m_shadowY 10, it starts 110 above the container's position and the view becomes 150
        // high.
        m_shadow->setPosition(m_container->getPosition() + Point(0.f, h + m_shadowY));
        h += m_shadow->getContentSize().height;
    }
    addChild(m_container, 1);

    Node* front = Node::create();
    holdNode(m_frontNode, front);
    addChild(front, 2, 1);

    setViewSize(Size(m_viewSize.width, h + m_shadowY));
}

// --- offsets ---------------------------------------------------------------------------

Point StepView::minContainerOffset(Node* node, float spacing) const
{
    if (!node)
        return Point();
    float sum = 0.f;
    for (Ref* object : *node->getChildren()) {
        auto* item = static_cast<Node*>(object);
        int tag = item->getTag();
        if (tag == 0 || tag < static_cast<long long>(m_endTag) - 1)
            sum += item->getContentSize().width + spacing;
    }
    return Point(-sum, 0.f);
}

// A fixed duration other than 0 is used as it is; 0 means that the time follows from distance and
// speed. A negative or non-finite result becomes 0, an immediate move.
float StepView::moveDuration(float distance) const
{
    float seconds = m_fixedDuration;
    if (seconds == 0.f)
        // A speed of 0 (set so, or a view 0 wide) would never arrive: move at once.
        seconds = m_moveSpeed > 0.f && std::isfinite(m_moveSpeed) ? std::fabs(distance) / m_moveSpeed : 0.f;
    return std::isfinite(seconds) && seconds > 0.f ? seconds : 0.f;
}

ActionInterval* StepView::makeMove(Point to, float seconds, bool eased) const
{
    ActionInterval* move = MoveTo::create(seconds, to);
    if (eased && m_ease)
        return EaseInOut::create(move, m_easeRate);
    return move;
}

void StepView::setEaseMove(float rate)
{
    // A rate that is zero, negative or not finite switches easing off, so makeMove never passes
    // such a rate on.
    m_ease = rate > 0.f && std::isfinite(rate);
    m_easeRate = rate;
}

void StepView::setContentOffset(Point offset, bool animated)
{
    if (!m_container)
        return;
    if (animated) {
        setContentOffsetInDuration(offset, moveDuration(offset.x - m_container->getPositionX()));
        return;
    }
    // Only this unanimated path limits the offset. An animated move goes exactly where it is told,
    // so its caller must supply a target within range.
    float lo = minContainerOffset(m_container, m_pspace).x;
    offset.x = clampLowWins(offset.x, lo, 0.f);
    m_container->setPosition(offset);
    if (m_followNode)
        m_followNode->setPosition(offset);
    if (m_frontNode)
        m_frontNode->setPosition(offset);
}

Point StepView::getContentOffset() const
{
    return m_container ? m_container->getPosition() : Point();
}

void StepView::setContentOffsetInDuration(Point offset, float seconds)
{
    if (!m_container)
        return;
    seconds = std::isfinite(seconds) && seconds > 0.f ? seconds : 0.f;
    // Stays set through the move and the short delay after it, until stoppedAnimatedScroll runs.
    // Stopping the earlier move discards its end call too, so only the latest move reports its
    // end.
    m_animating = true;
    m_container->stopActionByTag(kMoveActionTag);
    Action* move = Sequence::create(makeMove(offset, seconds, true), DelayTime::create(kTailSeconds),
        CallFuncN::create(this, callfuncN_selector(StepView::stoppedAnimatedScroll)));
    move->setTag(kMoveActionTag);
    m_container->runAction(move);
    for (Node* companion : { m_followNode, m_frontNode }) {
        if (!companion)
            continue;
        companion->stopActionByTag(kMoveActionTag);
        // The same target, time and easing as the container, which keeps the companions aligned
        // with it, but no end call, so that the end is reported once.
        Action* follow = Sequence::createWithTwoActions(
            makeMove(offset, seconds, true), DelayTime::create(kTailSeconds));
        follow->setTag(kMoveActionTag);
        companion->runAction(follow);
    }
}

void StepView::stoppedAnimatedScroll(Node*)
{
    // Cleared before the handler runs, so that the handler can ask for another page without
    // moveByTag dropping the request.
    m_animating = false;
    if (m_onMoveEnd) {
        RetainGuard keep(this);
        m_onMoveEnd.call(m_currentPage);
    }
}

void StepView::setShadowOffset(Point offset, bool animated)
{
    if (!m_shadow)
        return;
    if (!animated) {
        float lo = minContainerOffset(m_shadow, m_mspace).x;
        offset.x = clampLowWins(offset.x, lo, 0.f);
        m_shadow->setPosition(offset);
        return;
    }
    float seconds = moveDuration(offset.x - m_shadow->getPositionX());
    // With a fixed duration the action lasts that long again after the move; otherwise it ends
    // with the move.
    float tail = std::isfinite(m_fixedDuration) && m_fixedDuration > 0.f ? m_fixedDuration : 0.f;
    m_shadow->stopActionByTag(kShadowActionTag);
    Action* move = Sequence::createWithTwoActions(MoveTo::create(seconds, offset), DelayTime::create(tail));
    move->setTag(kShadowActionTag);
    m_shadow->runAction(move);
}

// The distance from the strip's start to a page, counting tags 1 to page - 1. With items 100 wide
// and spacing 10, pages 0 and 1 give 0, page 2 gives 110 and page 3 gives 220. Page 2 thus brings
// the item tagged 1 to the left edge.
float StepView::pageSum(Node* node, float spacing, int page) const
{
    float sum = 0.f;
    for (Ref* object : *node->getChildren()) {
        auto* item = static_cast<Node*>(object);
        int tag = item->getTag();
        if (tag > 0 && tag < page)
            sum += item->getContentSize().width + spacing;
    }
    return sum;
}

// The sign selects the manner of moving: within the end tag, 3 glides to page 3 and -3 jumps
// there. A page beyond the end is cut to m_endTag. A request during an animated move is dropped,
// not queued, and leaves m_currentPage as it was.
void StepView::moveByTag(int page)
{
    // In 64 bits: a script's page or end tag may be INT_MIN, whose magnitude no int holds.
    long long t = page;
    if (std::llabs(t) > m_endTag)
        t = m_endTag;
    if (m_animating)
        return;
    const int k = static_cast<int>(std::min<long long>(std::llabs(t), INT_MAX));
    const bool animated = t >= 0;
    if (m_container) {
        m_currentPage = k;
        setContentOffset(Point(-pageSum(m_container, m_pspace, k), m_container->getPositionY()), animated);
    }
    if (m_shadow)
        setShadowOffset(Point(-pageSum(m_shadow, m_mspace, k), m_shadow->getPositionY()), animated);
}

void StepView::goToItemByTag(int page)
{
    // Zero makes moveDuration work from the speed, undoing a fixed time left by
    // goToItemByTagBySameTime.
    m_fixedDuration = 0.f;
    moveByTag(page);
}

void StepView::goToItemByTagBySameTime(int page, float seconds)
{
    m_fixedDuration = std::isfinite(seconds) ? seconds : 0.f;
    moveByTag(page);
}

// Snaps to the nearer item edge after a drag. acc is the right edge of each item in turn, so b is
// how much of that item is still right of the view's left edge. With items 100 wide and spacing
// 10, offset -70 leaves b = 30 of the item tagged 0, less than half, so page 2 follows at -110;
// offset -30 leaves 70, so page 1 returns to 0. The sum runs in child order, which must match the
// order from left to right.
void StepView::judgeToReDoMove()
{
    if (!m_container)
        return;
    float acc = -m_pspace;
    const float off = std::fabs(m_container->getPositionX());
    for (Ref* object : *m_container->getChildren()) {
        auto* item = static_cast<Node*>(object);
        const float width = item->getContentSize().width;
        acc += width + m_pspace;
        const float b = acc - off;
        if (b > 0.f && b < width / 2.f) {
            goToItemByTag(pageAfter(item->getTag(), 2));
            return;
        }
        if (b >= width / 2.f && b <= width) {
            goToItemByTag(pageAfter(item->getTag(), 1));
            return;
        }
    }
}

Rect StepView::getViewRect() const
{
    return scaledViewRect(this, m_viewSize);
}

// --- touches ---------------------------------------------------------------------------

void StepView::setTouchEnabled(bool enabled)
{
    Layer::setTouchEnabled(enabled);
    if (!enabled)
        m_touches.reset();
}

void StepView::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

void StepView::onExit()
{
    // The dispatcher forgets this view's claims as it leaves; their ends never come.
    m_touches.reset();
    Layer::onExit();
}

void StepView::cleanup()
{
    Layer::cleanup();
    // The running move was stopped with its end call: without this every later page
    // request would be dropped.
    m_animating = false;
}

void StepView::setVisible(bool visible)
{
    if (!visible)
        m_touches.reset();
    Layer::setVisible(visible);
}

bool StepView::touchBegan(Touch* touch, Event*)
{
    // Under a hidden parent (a screen not shown) the view is off screen as well.
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    m_touches.dropEndedTouches();
    if (m_touches.count() > 2 || m_touches.isTouchMoved())
        return false;
    Point world = m_container ? m_container->convertToWorldSpace(m_container->convertTouchToNodeSpace(touch))
                              : touch->getLocation();
    if (!getViewRect().containsPoint(world))
        return false;
    m_touches.track(touch);
    if (m_touches.count() == 1) {
        // Measured in the view's own space, not the container's, because the container moves under
        // the finger during the drag.
        m_touches.startDrag(convertTouchToNodeSpace(touch));
        m_lastDragStep = Point();
        if (m_onMove) {
            RetainGuard keep(this);
            m_onMove.call();
            // The handler may have disabled or hidden the view, dropping the touch.
            return m_touches.isTracked(touch);
        }
    } else if (m_touches.count() == 2) {
        Touch* a = m_touches.touchAt(0);
        Touch* b = m_touches.touchAt(1);
        Node* space = m_container ? m_container : this;
        m_touches.startPinch(convertTouchToNodeSpace(a).midpoint(convertTouchToNodeSpace(b)),
            space->convertTouchToNodeSpace(a).distance(space->convertTouchToNodeSpace(b)));
    }
    return true;
}

void StepView::touchMoved(Touch* touch, Event*)
{
    if (!TouchTracker::isShownWithAncestors(this) || !m_container || m_touches.count() != 1
        || !m_touches.isTracked(touch) || !m_touches.isDragging())
        return;
    Point now = convertTouchToNodeSpace(touch);
    Point step = now - m_touches.getTouchPoint();
    if (!m_touches.isTouchMoved()) {
        if (!TouchTracker::reachesDragStart(step.x))
            return;
        // The distance covered before the drag counted as one is discarded, so the strip does not
        // jump when it starts to move.
        step = Point();
    }
    // Updated even when an animated move makes this step be ignored; otherwise the first step
    // after that move would include all the travel in between.
    m_touches.setTouchPoint(now);
    m_fixedDuration = 0.f;
    if (m_animating)
        return;
    m_touches.setTouchMoved(true);
    if (!getViewRect().containsPoint(convertToWorldSpace(now)))
        return;
    step.y = 0.f;
    setContentOffset(m_container->getPosition() + step, false);
    m_lastDragStep = step;
    // Takes the same step but is limited by its own width, so it may stop earlier or later than
    // the container.
    if (m_shadow)
        setShadowOffset(m_shadow->getPosition() + step, false);
}

void StepView::touchEnded(Touch* touch, Event*)
{
    // Also while hidden: a touch left tracked would make the view refuse later touches.
    if (!m_touches.isTracked(touch))
        return;
    RetainGuard keep(this);
    if (TouchTracker::isShownWithAncestors(this) && m_touches.count() == 1 && m_container) {
        if (m_touches.isTouchMoved()) {
            judgeToReDoMove();
        } else if (m_onClick) {
            // The items under the touch, taken before any handler runs: a handler may
            // remove, add or reorder items, or replace the strip.
            Point at = m_container->convertTouchToNodeSpace(touch);
            std::vector<Node*> hits;
            for (Ref* object : *m_container->getChildren()) {
                auto* item = static_cast<Node*>(object);
                if (item->boundingBox().containsPoint(at)) {
                    // Each hit keeps a reference until its own handler call is over, so an item
                    // removed by an earlier handler is still valid when its turn comes.
                    // Overlapping items are all told, in child order.
                    item->retain();
                    hits.push_back(item);
                }
            }
            for (Node* item : hits) {
                m_onClick.call(scriptObject(item, "Node"));
                item->release();
            }
        }
    }
    m_touches.finish(touch);
}

void StepView::touchCancelled(Touch* touch, Event*)
{
    // Ends the touch without a snap or a click; the strip stays where the drag left it.
    m_touches.finish(touch);
}

void StepView::visit()
{
    if (!isVisible())
        return;
    Layer::visit();
}
