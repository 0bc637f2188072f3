/*
 * Scrolls a container vertically inside a clipped view and, when a pair of inner containers is
 * set, scrolls the lower one of them horizontally. A touch is tracked from touchBegan; touchMoved
 * locks a one-finger drag to one axis or turns two fingers into a zoom, and touchEnded schedules a
 * per-frame tick that winds the scroll down and then brings the content back within its limits.
 * Size and child calls are redirected to the container, so code that means the view itself has to
 * name the base class. The container and both inner containers are retained here in addition to
 * being held as children.
 */
#include "ext/VarnoScrollView.h"

#include "engine/actions/CallFuncN.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/director/Director.h"
#include "engine/renderer/ClippedVisit.h"
#include "engine/touch/ScrollBounds.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Replaces the reference a slot owns; a null node just empties it. The new node is retained before
// the old one is released, so storing the node that is already there cannot destroy it.
void retainInto(Node*& slot, Node* node)
{
    if (node)
        node->retain();
    if (slot)
        slot->release();
    slot = node;
}

} // namespace

VarnoScrollView::VarnoScrollView() = default;

VarnoScrollView::~VarnoScrollView()
{
    retainInto(m_upContainer, nullptr);
    retainInto(m_downContainer, nullptr);
    retainInto(m_container, nullptr);
}

VarnoScrollView* VarnoScrollView::create()
{
    return createAndInit(&VarnoScrollView::init);
}

VarnoScrollView* VarnoScrollView::create(Size viewSize, Node* container)
{
    return createAndInit(&VarnoScrollView::initWithViewSize, viewSize, container);
}

bool VarnoScrollView::init()
{
    return initWithViewSize(Size(kDefaultViewSize, kDefaultViewSize), nullptr);
}

bool VarnoScrollView::initWithViewSize(Size viewSize, Node* container)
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
    // The slot takes its reference before the node leaves its former parent, whose child list may
    // hold the last one. It must also be filled before addChild below, which compares against
    // m_container to decide where a child goes.
    retainInto(m_container, container);
    m_container->removeFromParentAndCleanup(false);
    setViewSize(viewSize);
    setTouchEnabled(true);
    m_touches.reset();
    m_bounceable = true;
    m_clippingToBounds = true;
    m_container->setPosition(Point(0.f, 0.f));
    addChild(m_container);
    // Equal limits pin the zoom at 1: setZoomScale clamps to them, so pinching has no effect until
    // they are set apart.
    m_minScale = m_maxScale = 1.f;
    return true;
}

// --- offsets ---------------------------------------------------------------------------

Point VarnoScrollView::minContainerOffset() const
{
    return lowestContainerOffset(m_viewSize, m_container);
}

Point VarnoScrollView::maxContainerOffset() const
{
    return Point(0.f, 0.f);
}

// Moves the container vertically; the x of offset is ignored and the current x kept. Without
// bounce the immediate path clamps y between the lowest offset and 0. The animated path does not
// clamp, so its caller passes a target already within the limits, as relocateContainer does.
void VarnoScrollView::setContentOffset(Point offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!m_container)
        return;
    if (!m_bounceable)
        offset.y = clampLowWins(offset.y, minContainerOffset().y, 0.f);
    m_container->setPosition(Point(m_container->getPositionX(), offset.y));
}

Point VarnoScrollView::getContentOffset() const
{
    return m_container ? m_container->getPosition() : Point();
}

void VarnoScrollView::setContentOffsetInDuration(Point offset, float duration)
{
    if (!m_container)
        return;
    offset.x = m_container->getPositionX();
    // The move runs on the container while the callback comes to this view, where it ends the tick
    // scheduled below.
    m_container->runAction(Sequence::createWithTwoActions(MoveTo::create(duration, offset),
        CallFuncN::create(this, callfuncN_selector(VarnoScrollView::stoppedAnimatedScroll))));
    schedule(schedule_selector(VarnoScrollView::performedAnimatedScroll));
}

void VarnoScrollView::setDownContentOffset(Point offset, bool animated)
{
    if (animated) {
        setDownContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    // Both inner containers are needed: the lower one is moved, the upper one supplies the y that
    // keeps the two level.
    if (!m_downContainer || !m_upContainer)
        return;
    // Never beyond its edges, bounce or not; a table narrower than the view stays at its
    // starting x.
    float lo = std::min(m_viewSize.width - m_downWidth, m_downLeft);
    // With a view 400 wide, a table 1000 wide and a starting x of 100, x runs from -600, where the
    // table's right edge meets the view's, to 100. A table 200 wide gives min(200, 100) = 100 for
    // the low end, so x stays at 100.
    offset.x = std::clamp(offset.x, lo, m_downLeft);
    offset.y = m_upContainer->getPositionY();
    m_downContainer->setPosition(offset);
}

// Unlike the immediate call, this moves to offset as given, y included, without clamping x or
// consulting the upper container.
void VarnoScrollView::setDownContentOffsetInDuration(Point offset, float duration)
{
    if (!m_downContainer)
        return;
    m_downContainer->runAction(Sequence::createWithTwoActions(MoveTo::create(duration, offset),
        CallFuncN::create(this, callfuncN_selector(VarnoScrollView::stoppedAnimatedScroll))));
    schedule(schedule_selector(VarnoScrollView::performedAnimatedScroll));
}

// Moves nothing itself: MoveTo does the scrolling, and this tick just unschedules itself once a
// finger starts dragging.
void VarnoScrollView::performedAnimatedScroll(float)
{
    if (m_touches.isDragging())
        unschedule(schedule_selector(VarnoScrollView::performedAnimatedScroll));
}

void VarnoScrollView::stoppedAnimatedScroll(Node*)
{
    unschedule(schedule_selector(VarnoScrollView::performedAnimatedScroll));
}

// Brings the container back between its lowest offset and 0. With a lowest offset of -300, a y of
// 40 goes to 0 and a y of -350 goes to -300; a y already within the range starts no move.
void VarnoScrollView::relocateContainer(bool animated)
{
    if (!m_container)
        return;
    Point p = m_container->getPosition();
    float y = clampLowWins(p.y, minContainerOffset().y, 0.f);
    if (y != p.y)
        setContentOffset(Point(p.x, y), animated);
}

// Corrects y alone. The x needs no correction after a drag, since setDownContentOffset clamps it
// on every immediate move.
void VarnoScrollView::relocateDownContainer(bool animated)
{
    if (!m_downContainer)
        return;
    Point p = m_downContainer->getPosition();
    if (p.y != 0.f)
        setDownContentOffset(Point(p.x, 0.f), animated);
}

// Per-frame tick after a vertical drag. It acts as a countdown: m_scrollDistance shrinks by a
// constant factor until both parts are small or the container reaches an edge, and then
// relocateContainer animates any overshoot back. A new drag ends it without relocating, leaving
// the position to the finger.
void VarnoScrollView::deaccelerateScrolling(float)
{
    if (m_touches.isDragging() || !m_container) {
        unschedule(schedule_selector(VarnoScrollView::deaccelerateScrolling));
        return;
    }
    // With bounce on, the edges lie one inset beyond the content's limits, so an overshoot can
    // last until the countdown ends; with bounce off they are the limits themselves.
    Point upper = m_bounceable ? m_maxInset : maxContainerOffset();
    Point lower = m_bounceable ? m_minInset : minContainerOffset();
    // No glide: the position is set where it already is, only the step decays.
    Point p = m_container->getPosition();
    m_scrollDistance = m_scrollDistance * kDecelerationRate;
    // Not a plain no-op: with bounce off this clamps the current position again, which is why p is
    // read afresh afterwards.
    setContentOffset(p, false);
    p = m_container->getPosition();
    bool settled
        = std::fabs(m_scrollDistance.x) <= kStopDistance && std::fabs(m_scrollDistance.y) <= kStopDistance;
    if (settled || reachesEdge(p, lower, upper)) {
        unschedule(schedule_selector(VarnoScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// The horizontal counterpart of deaccelerateScrolling, working on the lower container. Setting its
// current position again reapplies the x clamp and copies the upper container's y.
void VarnoScrollView::downDeaccelerateScrolling(float)
{
    if (m_touches.isDragging() || !m_downContainer) {
        unschedule(schedule_selector(VarnoScrollView::downDeaccelerateScrolling));
        return;
    }
    Point upper = m_bounceable ? m_maxInset : Point(m_downLeft, 0.f);
    Point lower = m_bounceable ? m_minInset : Point(m_viewSize.width - m_downLeft - m_downWidth, 0.f);
    Point p = m_downContainer->getPosition();
    m_scrollDistance = m_scrollDistance * kDecelerationRate;
    setDownContentOffset(p, false);
    p = m_downContainer->getPosition();
    bool settled
        = std::fabs(m_scrollDistance.x) <= kStopDistance && std::fabs(m_scrollDistance.y) <= kStopDistance;
    if (settled || reachesEdge(p, lower, upper)) {
        unschedule(schedule_selector(VarnoScrollView::downDeaccelerateScrolling));
        relocateDownContainer(true);
    }
}

// Widens the scroll limits by a fixed share of the view size on both axes, for the decelerating
// ticks to use while bouncing. The result depends on the view size and on the container, so
// setContentSize calls this after resizing the container.
void VarnoScrollView::updateInset()
{
    if (!m_container)
        return;
    Point inset(kBounceInsetRatio * m_viewSize.width, kBounceInsetRatio * m_viewSize.height);
    m_maxInset = maxContainerOffset() + inset;
    m_minInset = minContainerOffset() - inset;
}

// --- zoom ------------------------------------------------------------------------------

float VarnoScrollView::getZoomScale() const
{
    return m_container ? m_container->getScale() : 1.f;
}

void VarnoScrollView::setZoomScale(float scale)
{
    // NaN has to be stopped here, because std::clamp would let it through into the container's
    // scale.
    if (!m_container || m_container->getScale() == scale || std::isnan(scale))
        return;
    // The point to hold still is the pinch's midpoint while a finger distance is recorded,
    // otherwise the middle of the view.
    Point centre = m_touches.getTouchLength() != 0.f
        ? convertToWorldSpace(m_touches.getTouchPoint())
        : convertToWorldSpace(Point(m_viewSize.width / 2.f, m_viewSize.height / 2.f));
    Point inContainer = m_container->convertToNodeSpace(centre);
    m_container->setScale(std::clamp(scale, m_minScale, m_maxScale));
    Point moved = m_container->convertToWorldSpace(inContainer);
    // Shifts the container back by as far as scaling carried the held point. With view and
    // container at the world origin, doubling the scale takes a held y of 100 to 200, so the
    // offset becomes 0 + (100 - 200) = -100. setContentOffset applies the y part and keeps x.
    setContentOffset(m_container->getPosition() + (centre - moved), false);
}

void VarnoScrollView::setZoomScale(float scale, bool animated)
{
    if (animated)
        setZoomScaleInDuration(scale, kAnimationDuration);
    else
        setZoomScale(scale);
}

void VarnoScrollView::setZoomScaleInDuration(float scale, float duration)
{
    if (duration <= 0.f) {
        setZoomScale(scale);
        return;
    }
    // The tween runs on the view and reports through updateTweenAction, so the key given here must
    // match the one compared there.
    if (getZoomScale() != scale)
        runAction(ActionTween::create(duration, "zoomScale", getZoomScale(), scale));
}

void VarnoScrollView::updateTweenAction(float value, const std::string& key)
{
    if (key == "zoomScale")
        setZoomScale(value);
}

// Tests the node's bounding box against the part of the container now in view. The box is in the
// coordinates of the node's parent, so the node should be a direct child of the container.
bool VarnoScrollView::isNodeVisible(Node* node) const
{
    if (!node || !m_container)
        return false;
    Point o = getContentOffset();
    float z = getZoomScale();
    if (z == 0.f)
        return false;
    // At offset (0, -200) and zoom 2, a 400 by 300 view shows the container's rectangle from (0,
    // 100) with size 200 by 150.
    return Rect(-o.x / z, -o.y / z, m_viewSize.width / z, m_viewSize.height / z)
        .intersectsRect(node->boundingBox());
}

// Reaches the container and its direct children; ticks and actions that run on the view itself are
// not paused here.
void VarnoScrollView::pause(Ref*)
{
    if (!m_container)
        return;
    m_container->pauseSchedulerAndActions();
    for (Ref* child : *m_container->getChildren())
        static_cast<Node*>(child)->pauseSchedulerAndActions();
}

void VarnoScrollView::resume(Ref*)
{
    if (!m_container)
        return;
    for (Ref* child : *m_container->getChildren())
        static_cast<Node*>(child)->resumeSchedulerAndActions();
    m_container->resumeSchedulerAndActions();
}

// --- layout ----------------------------------------------------------------------------

void VarnoScrollView::setViewSize(Size size)
{
    m_viewSize = size;
    // Qualified on purpose: the override in this class would resize the container instead of the
    // view.
    Node::setContentSize(size);
}

void VarnoScrollView::setContainer(Node* container)
{
    if (!container)
        return;
    // Retained across the removal: the node may be the current container, whose last
    // reference is the child list about to be emptied.
    container->retain();
    // The inner containers belong to the old container's content, so a different container drops
    // them, while setting the same one again keeps them.
    if (container != m_container) {
        retainInto(m_upContainer, nullptr);
        retainInto(m_downContainer, nullptr);
    }
    removeAllChildrenWithCleanup(true);
    // Stored before addChild below, so that the node is recognised as the container and attached
    // to the view instead of to itself.
    retainInto(m_container, container);
    container->release();
    m_container->removeFromParentAndCleanup(false);
    m_container->ignoreAnchorPointForPosition(false);
    m_container->setAnchorPoint(Point(0.f, 0.f));
    addChild(m_container);
    setViewSize(m_viewSize);
}

// Changes ownership only; attaching and positioning the two is done in setBothContainer.
void VarnoScrollView::setInnerContainers(Node* up, Node* down)
{
    retainInto(m_upContainer, up);
    retainInto(m_downContainer, down);
}

void VarnoScrollView::setBothContainer(Node* up, Node* down, float downLeft, float downWidth)
{
    // One node cannot fill both roles, as it would be added to the container twice.
    if (!up || !down || up == down || !m_container)
        return;
    m_downLeft = downLeft;
    m_downWidth = downWidth;
    // Both are held (retained) before the container lets go of its children, so nodes
    // passed again survive the emptying.
    setInnerContainers(up, down);
    m_container->removeAllChildrenWithCleanup(true);
    // Either node may still sit under some other parent and has to leave it before being added
    // here; passing false keeps its actions and schedules.
    m_downContainer->removeFromParentAndCleanup(false);
    m_upContainer->removeFromParentAndCleanup(false);
    m_container->addChild(m_downContainer);
    m_container->addChild(m_upContainer);
    // The lower container starts at the right-hand limit of its travel, the same downLeft that
    // setDownContentOffset uses as the highest x.
    m_downContainer->setPosition(Point(downLeft, 0.f));
    m_upContainer->setPosition(Point(0.f, 0.f));
}

// Sets the size of the scrolled content, not of the view, once a container exists. The scroll
// limits follow from that size, so the insets are worked out again.
void VarnoScrollView::setContentSize(const Size& size)
{
    if (!m_container) {
        Node::setContentSize(size);
        return;
    }
    m_container->setContentSize(size);
    updateInset();
}

const Size& VarnoScrollView::getContentSize() const
{
    return m_container ? m_container->getContentSize() : Node::getContentSize();
}

void VarnoScrollView::addChild(Node* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void VarnoScrollView::addChild(Node* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

// The other overloads end up here, so every child gets a bottom-left anchor. The container goes to
// the view itself, as does a child added before there is a container; the rest go into the
// container and scroll with it.
void VarnoScrollView::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(Point(0.f, 0.f));
    if (child == m_container || !m_container)
        Layer::addChild(child, zOrder, tag);
    else
        m_container->addChild(child, zOrder, tag);
}

// --- touches ---------------------------------------------------------------------------

void VarnoScrollView::clearDragState()
{
    m_touches.reset();
}

void VarnoScrollView::setTouchEnabled(bool enabled)
{
    Layer::setTouchEnabled(enabled);
    if (!enabled) {
        // Read before the state is cleared, since the reset wipes the record of the drag.
        bool wasMoving = m_touches.isTouchMoved();
        clearDragState();
        // The finger's end will not come: settle the content as a cancel does.
        if (wasMoving)
            relocateContainer(true);
    }
}

void VarnoScrollView::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

void VarnoScrollView::onEnter()
{
    Layer::onEnter();
    if (!m_relocateOnEnter)
        return;
    // Cleared first, so that one interrupted drag is settled once and not again on each later
    // entry.
    m_relocateOnEnter = false;
    if (!m_touches.isTouchMoved())
        relocateContainer(true);
}

void VarnoScrollView::onExit()
{
    // The dispatcher drops this view's claims as it leaves; their ends never arrive, and
    // a drag beyond the edges would leave the content there. It settles on the way back.
    m_relocateOnEnter = m_relocateOnEnter || m_touches.isTouchMoved();
    // Has to follow the line above, which still needs the drag state. Combining with the old flag
    // there keeps a pending settle if the view leaves again before it was carried out.
    clearDragState();
    Layer::onExit();
}

bool VarnoScrollView::touchBegan(Touch* touch, Event*)
{
    if (!m_container || !TouchTracker::isShownWithAncestors(this))
        return false;
    // Touches whose end never reached the view are dropped first, so they do not count towards the
    // limit below.
    m_touches.dropEndedTouches();
    // Accepts up to three fingers at once and refuses newcomers while a drag is moving. A second
    // finger can therefore still start a pinch as long as the first has not passed the drag
    // threshold.
    if (m_touches.count() > 2 || m_touches.isTouchMoved())
        return false;
    Point world = m_container->convertToWorldSpace(m_container->convertTouchToNodeSpace(touch));
    if (!getViewRect().containsPoint(world))
        return false;
    // -1 means undecided, 0 horizontal and 1 vertical; touchMoved makes the choice on the first
    // movement.
    m_dragAxis = -1;
    m_touches.track(touch);
    if (m_touches.count() == 1) {
        m_touches.startDrag(convertTouchToNodeSpace(touch));
        m_scrollDistance = Point();
    } else if (m_touches.count() == 2) {
        Touch* a = m_touches.touchAt(0);
        Touch* b = m_touches.touchAt(1);
        // The midpoint is kept in view coordinates, where setZoomScale expects it, but the finger
        // distance in container coordinates, to match the one touchMoved measures.
        m_touches.startPinch(convertTouchToNodeSpace(a).midpoint(convertTouchToNodeSpace(b)),
            m_container->convertTouchToNodeSpace(a).distance(m_container->convertTouchToNodeSpace(b)));
    }
    // A third finger is tracked but drives nothing.
    return true;
}

void VarnoScrollView::touchMoved(Touch* touch, Event*)
{
    if (!m_container || !TouchTracker::isShownWithAncestors(this) || !m_touches.isTracked(touch))
        return;
    if (m_touches.count() == 1 && m_touches.isDragging()) {
        Rect viewRect = getViewRect();
        Point now = convertTouchToNodeSpace(m_touches.touchAt(0));
        Point move = now - m_touches.getTouchPoint();
        // The larger part of the movement wins and a tie counts as horizontal: (3, 4) compares 9
        // with 16 and locks to vertical. The choice then holds until another touch begins.
        if (m_dragAxis == -1)
            m_dragAxis = move.x * move.x >= move.y * move.y ? 0 : 1;
        if (!m_touches.isTouchMoved()) {
            // Until the drag starts the touch point stays where the touch began, so a
            // slow drag is measured from there along the locked axis.
            if (!TouchTracker::reachesDragStart(m_dragAxis == 0 ? move.x : move.y))
                return;
            // The distance that opened the drag is discarded, so the content does not jump by it
            // when scrolling starts.
            move = Point();
        }
        // Updated even when the finger is outside the view, so the content does not leap by the
        // distance covered out there once the finger returns.
        m_touches.setTouchPoint(now);
        m_touches.setTouchMoved(true);
        if (!viewRect.containsPoint(convertToWorldSpace(now)))
            return;
        if (m_dragAxis == 1) {
            move.x = 0.f;
            m_scrollDistance = move;
            setContentOffset(Point(m_container->getPositionX(), m_container->getPositionY() + move.y), false);
        } else if (m_downContainer) {
            move.y = 0.f;
            m_scrollDistance = move;
            setDownContentOffset(
                Point(m_downContainer->getPositionX() + move.x, m_downContainer->getPositionY()), false);
        }
        return;
    }
    if (m_touches.count() == 2 && !m_touches.isDragging()) {
        float start = m_touches.getTouchLength();
        // Fingers that landed on one spot give no ratio to zoom by.
        if (!(start > 0.f))
            return;
        float length = m_container->convertTouchToNodeSpace(m_touches.touchAt(0))
                           .distance(m_container->convertTouchToNodeSpace(m_touches.touchAt(1)));
        // The distance is in container units, which shrink as the zoom grows, so multiplying by
        // the current zoom keeps the result steady. Starting at zoom 1 with fingers 100 apart,
        // spreading to 150 gives 1 * 150 / 100 = 1.5; measured again at that zoom the distance is
        // 100, and 1.5 * 100 / 100 is still 1.5.
        setZoomScale(getZoomScale() * length / start);
    }
}

void VarnoScrollView::touchEnded(Touch* touch, Event*)
{
    // Handled while hidden too: an ignored end would keep the touch tracked and the
    // view refusing every later touch.
    if (!m_touches.isTracked(touch))
        return;
    // Checked before finish changes the tracked touches. A tap, or a finger lifted while others
    // remain, starts no tick; otherwise the locked axis decides which container winds down.
    if (m_touches.count() == 1 && m_touches.isTouchMoved()) {
        if (m_dragAxis == 1)
            schedule(schedule_selector(VarnoScrollView::deaccelerateScrolling));
        else
            schedule(schedule_selector(VarnoScrollView::downDeaccelerateScrolling));
    }
    m_touches.finish(touch);
}

void VarnoScrollView::touchCancelled(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    // The moved flag is taken before finish and the empty check made after it, so the content
    // settles when the last finger goes.
    bool wasMoving = m_touches.isTouchMoved();
    m_touches.finish(touch);
    // A drag cut short must not leave the content beyond its limits.
    if (m_touches.empty() && wasMoving)
        relocateContainer(true);
}

// --- drawing ---------------------------------------------------------------------------

Rect VarnoScrollView::getViewRect() const
{
    return scaledViewRect(this, m_viewSize);
}

void VarnoScrollView::visit()
{
    if (!isVisible())
        return;
    // Clips to the same rectangle touchBegan tests, so the area that takes touches matches the
    // area drawn.
    if (m_clippingToBounds)
        visitClipped(this, getViewRect());
    else
        Layer::visit();
}
