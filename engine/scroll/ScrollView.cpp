/*
 * Scrolls and zooms a container node behind a fixed view rectangle: the container's position is
 * the scroll offset and its scale is the zoom. Drags, pinches and glides go through
 * setContentOffset and setZoomScale, which tell the delegate; an animated scroll instead runs an
 * action on the container while a scheduled watcher does the telling. Gesture state is kept in
 * m_touches, and the last drag step in m_scrollDistance, which the deceleration step takes over
 * once the finger lifts. While bouncing is on, offsets may pass the limits, and relocateContainer
 * brings the content back after a glide or a drag cut short.
 */
#include "engine/scroll/ScrollView.h"

#include "engine/actions/CallFuncN.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/director/Director.h"
#include "engine/renderer/ClippedVisit.h"
#include "engine/script/ScriptHandler.h"
#include "engine/touch/ScrollBounds.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScrollView::ScrollView() = default;

// Gives back the reference taken by initWithViewSize or setContainer; the check covers a view
// whose init failed before it had a container.
ScrollView::~ScrollView()
{
    if (m_container)
        m_container->release();
}

ScrollView* ScrollView::create()
{
    return create(Size(kDefaultViewWidth, kDefaultViewHeight), nullptr);
}

// A view that fails to initialise is deleted outright, since nobody else holds it yet. A good one
// goes to the pool, so the caller must retain it or add it to a parent to keep it.
ScrollView* ScrollView::create(const Size& viewSize, Node* container)
{
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool ScrollView::init()
{
    return initWithViewSize(Size(kDefaultViewWidth, kDefaultViewHeight), nullptr);
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!Layer::init())
        return false;
    if (!container) {
        container = Layer::create();
        if (!container)
            return false;
    }
    // With the anchor in the lower left corner and the position measured from it, the container's
    // position can be used directly as the offset.
    container->ignoreAnchorPointForPosition(false);
    container->setAnchorPoint(Point(0.f, 0.f));
    container->setPosition(Point(0.f, 0.f));
    // Taken before the old container is let go, so that passing the current container in again
    // does not free it halfway through.
    container->retain();
    if (m_container) {
        m_container->removeFromParentAndCleanup(true);
        m_container->release();
    }
    m_container = container;
    Layer::addChild(m_container);
    // Comes after m_container is set, because the bounce limits are computed from the container
    // and are skipped without one.
    setViewSize(viewSize);
    setTouchEnabled(true);
    m_bounceable = true;
    m_clippingToBounds = true;
    // With both limits at 1, setZoomScale clamps every request to 1, so zooming has no effect
    // until the limits are set apart.
    m_minScale = m_maxScale = 1.f;
    m_touches.reset();
    return true;
}

// --- offsets ---------------------------------------------------------------------------

Point ScrollView::minContainerOffset() const
{
    return lowestContainerOffset(m_viewSize, m_container);
}

Point ScrollView::maxContainerOffset() const
{
    return Point(0.f, 0.f);
}

// The axes differ only when the limits cross, with lo above hi: x then takes hi, which is 0, and y
// takes lo.
Point ScrollView::clampOffset(const Point& offset) const
{
    Point lo = minContainerOffset(), hi = maxContainerOffset();
    // Narrow content keeps x = 0 (left edge); short content keeps its top at the top.
    return Point(clampHighWins(offset.x, lo.x, hi.x), clampLowWins(offset.y, lo.y, hi.y));
}

void ScrollView::setContentOffset(const Point& offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!m_container)
        return;
    // A bouncing view takes the offset as given, even beyond the edges; bringing it back is left
    // to relocateContainer.
    m_container->setPosition(m_bounceable ? offset : clampOffset(offset));
    notifyDidScroll();
}

Point ScrollView::getContentOffset() const
{
    return m_container ? m_container->getPosition() : Point();
}

void ScrollView::setContentOffsetInDuration(const Point& offset, float duration)
{
    if (!m_container)
        return;
    // Ends the previous move first, so that two moves never pull the container towards different
    // targets.
    stopAnimatedScroll();
    // Written as a negation so that a NaN duration also takes the immediate path.
    if (!(duration > 0.f)) {
        setContentOffset(offset, false);
        return;
    }
    auto* move = Sequence::createWithTwoActions(MoveTo::create(duration, offset),
        CallFuncN::create(this, callfuncN_selector(ScrollView::stoppedAnimatedScroll)));
    // The tag sits on the whole sequence, so stopping it by tag drops the finishing callback along
    // with the move.
    move->setTag(kAnimatedOffsetTag);
    m_container->runAction(move);
    schedule(schedule_selector(ScrollView::performedAnimatedScroll));
}

void ScrollView::setContentOffsetScrolling(const Point& offset, bool animated)
{
    setContentOffset(offset, animated);
    // With no distance left, the first deceleration step adds nothing to the position, counts as
    // settled and only pulls the content within its limits.
    m_scrollDistance = Point();
    schedule(schedule_selector(ScrollView::deaccelerateScrolling));
}

void ScrollView::stopAnimatedScroll()
{
    if (m_container)
        m_container->stopActionByTag(kAnimatedOffsetTag);
    // A stopped sequence never reaches stoppedAnimatedScroll, so the watcher has to be unscheduled
    // here.
    unschedule(schedule_selector(ScrollView::performedAnimatedScroll));
}

// The move action changes the container's position without passing through setContentOffset, so
// this reports each step. During a drag setContentOffset reports by itself, and the watcher
// retires.
void ScrollView::performedAnimatedScroll(float)
{
    if (m_touches.isDragging()) {
        unschedule(schedule_selector(ScrollView::performedAnimatedScroll));
        return;
    }
    notifyDidScroll();
}

void ScrollView::stoppedAnimatedScroll(Node*)
{
    unschedule(schedule_selector(ScrollView::performedAnimatedScroll));
    // The move's last step ran in this frame's actions, before the watcher: report it.
    notifyDidScroll();
}

// Clamps even when the view bounces, which is what ends an over-scroll. Content already in range
// is left alone, with no animation and no delegate call.
void ScrollView::relocateContainer(bool animated)
{
    if (!m_container)
        return;
    Point current = m_container->getPosition();
    Point target = clampOffset(current);
    if (target != current)
        setContentOffset(target, animated);
}

void ScrollView::deaccelerateScrolling(float)
{
    if (m_touches.isDragging() || !m_container) {
        unschedule(schedule_selector(ScrollView::deaccelerateScrolling));
        return;
    }
    // A bouncing view may glide past its limits by the inset from updateInset; otherwise the plain
    // limits apply.
    Point upper = m_bounceable ? m_maxInset : maxContainerOffset();
    Point lower = m_bounceable ? m_minInset : minContainerOffset();
    if (m_glides)
        setContentOffset(m_container->getPosition() + m_scrollDistance, false);
    // Shrinks by a constant factor per call, whatever the elapsed time. It also shrinks when
    // m_glides is off, so the schedule still comes to an end.
    m_scrollDistance = m_scrollDistance * kDecelerationRate;
    Point p = m_container->getPosition();
    bool settled
        = std::fabs(m_scrollDistance.x) <= kStopDistance && std::fabs(m_scrollDistance.y) <= kStopDistance;
    // Either a small enough distance on both axes or an edge ends the glide; the animated
    // relocation then returns the content from the bounce margin.
    if (settled || reachesEdge(p, lower, upper)) {
        unschedule(schedule_selector(ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// --- zoom ------------------------------------------------------------------------------

float ScrollView::getZoomScale() const
{
    return m_container ? m_container->getScale() : 1.f;
}

void ScrollView::setZoomScale(float scale)
{
    // NaN is refused here because std::clamp would let it through to the container's scale.
    if (!m_container || std::isnan(scale))
        return;
    // Ordered first, since std::clamp is undefined when its low bound is above the high one.
    float lo = std::min(m_minScale, m_maxScale), hi = std::max(m_minScale, m_maxScale);
    float clamped = std::clamp(scale, lo, hi);
    if (clamped == m_container->getScale())
        return;
    // A pinch has a non-zero touch length and zooms about the fingers' midpoint; otherwise the
    // view's centre stays fixed.
    Point centre = m_touches.getTouchLength() != 0.f
        ? convertToWorldSpace(m_touches.getTouchPoint())
        : convertToWorldSpace(Point(m_viewSize.width / 2.f, m_viewSize.height / 2.f));
    // Must be read before the scale changes. Afterwards the same container point is located again
    // and the container shifted back by the difference. Example: at offset 0, zooming from 1 to 2
    // about view x 100 moves that point to 200, so the shift is -100 and the point shows at 100
    // again.
    Point inContainer = m_container->convertToNodeSpace(centre);
    m_container->setScale(clamped);
    Point moved = m_container->convertToWorldSpace(inContainer);
    Point shift = convertToNodeSpace(centre) - convertToNodeSpace(moved);
    {
        // The delegate may drop the last reference to the view during the scroll call, and
        // notifyDidZoom still needs it.
        RetainGuard keep(this);
        setContentOffset(m_container->getPosition() + shift, false);
        notifyDidZoom();
    }
}

void ScrollView::setZoomScale(float scale, bool animated)
{
    if (animated)
        setZoomScaleInDuration(scale, kAnimationDuration);
    else
        setZoomScale(scale);
}

void ScrollView::setZoomScaleInDuration(float scale, float duration)
{
    if (!(duration > 0.f)) {
        setZoomScale(scale);
        return;
    }
    if (!m_container || getZoomScale() == scale)
        return;
    stopActionByTag(kAnimatedZoomTag);
    // Runs on the view, since the tween reports through updateTweenAction. The target is not
    // clamped here: each step is, so a target beyond the limits stays at the limit.
    auto* tween = ActionTween::create(duration, "zoomScale", getZoomScale(), scale);
    tween->setTag(kAnimatedZoomTag);
    runAction(tween);
}

void ScrollView::updateTweenAction(float value, const std::string& key)
{
    if (key == "zoomScale")
        setZoomScale(value);
}

// Expects a direct child of the container, as boundingBox is in the parent's coordinates.
bool ScrollView::isNodeVisible(Node* node) const
{
    if (!node || !m_container)
        return false;
    Point offset = getContentOffset();
    float zoom = getZoomScale();
    if (zoom == 0.f)
        return false;
    // The view rectangle in container coordinates. Example: offset x -100, zoom 2 and view width
    // 200 give a range from 50 to 150.
    Rect visible(-offset.x / zoom, -offset.y / zoom, m_viewSize.width / zoom, m_viewSize.height / zoom);
    return visible.intersectsRect(node->boundingBox());
}

// --- layout ----------------------------------------------------------------------------

void ScrollView::setViewSize(const Size& size)
{
    m_viewSize = size;
    // Goes to Node directly, because this class's setContentSize sizes the container instead.
    Node::setContentSize(size);
    updateInset();
}

void ScrollView::setContainer(Node* container)
{
    if (!container || container == m_container)
        return;
    // Retained before it leaves its old parent, which may hold the only reference.
    container->retain();
    if (m_container) {
        m_container->removeFromParentAndCleanup(true);
        m_container->release();
    }
    m_container = container;
    // No cleanup, so the node's running actions and schedules survive the change of parent.
    m_container->removeFromParentAndCleanup(false);
    m_container->ignoreAnchorPointForPosition(false);
    m_container->setAnchorPoint(Point(0.f, 0.f));
    Layer::addChild(m_container);
    // The size is unchanged; this recomputes the bounce limits for the new container.
    setViewSize(m_viewSize);
}

// Sizes the scrolled content, not the view, and getContentSize answers in the same way; use
// setViewSize for the visible area.
void ScrollView::setContentSize(const Size& size)
{
    if (!m_container) {
        Node::setContentSize(size);
        return;
    }
    m_container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const
{
    return m_container ? m_container->getContentSize() : Node::getContentSize();
}

void ScrollView::updateInset()
{
    if (!m_container)
        return;
    Point inset(kBounceInsetRatio * m_viewSize.width, kBounceInsetRatio * m_viewSize.height);
    m_maxInset = maxContainerOffset() + inset;
    m_minInset = minContainerOffset() - inset;
}

void ScrollView::addChild(Node* child)
{
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    // Overwrites whatever anchor the caller had set on the child.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(Point(0.f, 0.f));
    // The container itself belongs to the view; forwarding it would add it to itself.
    if (child == m_container || !m_container)
        Layer::addChild(child, zOrder, tag);
    else
        m_container->addChild(child, zOrder, tag);
}

// Attaches the child to the view rather than the container, so it neither scrolls nor zooms with
// the content and keeps its anchor.
void ScrollView::addChildToView(Node* child, int zOrder, int tag)
{
    Layer::addChild(child, zOrder, tag);
}

// Reaches the container and its direct children only; deeper nodes and the view's own schedules
// are not touched.
void ScrollView::pause(Ref*)
{
    if (!m_container)
        return;
    m_container->pauseSchedulerAndActions();
    for (Ref* child : *m_container->getChildren())
        static_cast<Node*>(child)->pauseSchedulerAndActions();
}

void ScrollView::resume(Ref*)
{
    if (!m_container)
        return;
    for (Ref* child : *m_container->getChildren())
        static_cast<Node*>(child)->resumeSchedulerAndActions();
    m_container->resumeSchedulerAndActions();
}

// --- touches ---------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled)
{
    Layer::setTouchEnabled(enabled);
    if (!enabled) {
        // Read before the reset clears it.
        bool wasMoving = m_touches.isTouchMoved();
        m_touches.reset();
        // The finger's end will not come: settle the content as a cancel does.
        if (wasMoving)
            relocateContainer(true);
    }
}

void ScrollView::registerWithTouchDispatcher()
{
    // The last argument leaves touches unswallowed, so a touch claimed here still reaches other
    // delegates.
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

void ScrollView::onEnter()
{
    Layer::onEnter();
    if (!m_relocateOnEnter)
        return;
    m_relocateOnEnter = false;
    // A finger already dragging again will settle the content when it lifts.
    if (!m_touches.isTouchMoved())
        settleCutShortDrag();
}

void ScrollView::settleCutShortDrag()
{
    relocateContainer(true);
}

void ScrollView::onExit()
{
    // The dispatcher forgets this view's claims as it leaves: their ends never come, and
    // a drag beyond the edges would leave the content over-scrolled. It settles on the way
    // back in rather than now, where the delegate would hear of it mid-teardown.
    m_relocateOnEnter = m_relocateOnEnter || m_touches.isTouchMoved();
    m_touches.reset();
    Layer::onExit();
}

bool ScrollView::touchBegan(Touch* touch, Event*)
{
    if (!m_container || !TouchTracker::isShownWithAncestors(this))
        return false;
    // Done before counting, as leftover touches would use up the two places and block new ones.
    m_touches.dropEndedTouches();
    // A second finger is accepted only until the first has moved far enough to scroll, so a drag
    // under way never turns into a pinch.
    if (m_touches.count() >= 2 || m_touches.isTouchMoved())
        return false;
    Point world = m_container->convertToWorldSpace(m_container->convertTouchToNodeSpace(touch));
    if (!getViewRect().containsPoint(world))
        return false;
    if (!m_touches.track(touch))
        return true;
    if (m_touches.count() == 1) {
        m_touches.startDrag(convertTouchToNodeSpace(touch));
        m_scrollDistance = Point();
    } else {
        Touch* first = m_touches.touchAt(0);
        // The midpoint is in view coordinates, for setZoomScale to zoom about; the length is the
        // finger distance that later moves are divided by.
        m_touches.startPinch(convertTouchToNodeSpace(first).midpoint(convertTouchToNodeSpace(touch)),
            first->getLocation().distance(touch->getLocation()));
        m_pinchStartScale = getZoomScale();
    }
    return true;
}

void ScrollView::touchMoved(Touch* touch, Event*)
{
    if (!m_container || !TouchTracker::isShownWithAncestors(this) || !m_touches.isTracked(touch))
        return;
    if (m_touches.count() == 1 && m_touches.isDragging()) {
        if (m_direction == kScrollViewDirectionNone)
            return;
        Point now = convertTouchToNodeSpace(touch);
        Point move = now - m_touches.getTouchPoint();
        if (!m_touches.isTouchMoved()) {
            // Only travel along the permitted axis counts towards starting a drag, so a vertical
            // swipe does not start a horizontal view.
            float distance = m_direction == kScrollViewDirectionHorizontal ? move.x
                : m_direction == kScrollViewDirectionVertical              ? move.y
                                                                           : move.length();
            if (!TouchTracker::reachesDragStart(distance))
                return;
            m_touches.setTouchMoved(true);
            // Drops the travel used up in reaching the threshold, so the content does not jump
            // when the drag starts.
            move = Point();
            // The finger owns the content from now on.
            stopAnimatedScroll();
        }
        // Updated even when the finger is outside the view, so that coming back in does not move
        // the content by the whole detour.
        m_touches.setTouchPoint(now);
        if (!getViewRect().containsPoint(touch->getLocation()))
            return;
        if (m_direction == kScrollViewDirectionHorizontal)
            move.y = 0.f;
        else if (m_direction == kScrollViewDirectionVertical)
            move.x = 0.f;
        // Kept as the starting speed of the glide after the finger lifts.
        m_scrollDistance = move;
        if (move != Point())
            setContentOffset(m_container->getPosition() + move, false);
        return;
    }
    if (m_touches.count() == 2 && !m_touches.isDragging()) {
        Touch* a = m_touches.touchAt(0);
        Touch* b = m_touches.touchAt(1);
        float start = m_touches.getTouchLength();
        // Two fingers that landed on one spot give no ratio to zoom by.
        if (!(start > 0.f))
            return;
        float length = a->getLocation().distance(b->getLocation());
        // Scales from the zoom at the pinch's start, so errors do not add up between moves.
        // Example: fingers going from 100 to 150 apart at a starting zoom of 1 ask for 1.5, which
        // setZoomScale then clamps.
        setZoomScale(m_pinchStartScale * length / start);
    }
}

void ScrollView::touchEnded(Touch* touch, Event*)
{
    // Handled even while hidden: an end that is ignored would leave the touch tracked and
    // the view refusing every later touch.
    if (!m_touches.isTracked(touch))
        return;
    // Asked before finish drops the touch. The glide itself begins on a later scheduler call, when
    // the finger no longer counts as dragging.
    if (m_touches.count() == 1 && m_touches.isTouchMoved())
        schedule(schedule_selector(ScrollView::deaccelerateScrolling));
    m_touches.finish(touch);
}

// Unlike an ordinary end, a cancel starts no glide.
void ScrollView::touchCancelled(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    bool wasMoving = m_touches.isTouchMoved();
    m_touches.finish(touch);
    // A drag cut short must not leave the content over-scrolled.
    if (m_touches.empty() && wasMoving)
        relocateContainer(true);
}

// --- drawing ---------------------------------------------------------------------------

Rect ScrollView::getViewRect() const
{
    // Serves both the touch tests and the clipping, so the two agree on where the view is.
    return scaledViewRect(this, m_viewSize);
}

void ScrollView::visit()
{
    if (!isVisible())
        return;
    if (m_clippingToBounds)
        visitClipped(this, getViewRect());
    else
        Layer::visit();
}

void ScrollView::notifyDidScroll()
{
    if (!m_delegate)
        return;
    // Keeps the view alive through the callback, in which the delegate may release it.
    RetainGuard keep(this);
    m_delegate->scrollViewDidScroll(this);
}

void ScrollView::notifyDidZoom()
{
    if (!m_delegate)
        return;
    RetainGuard keep(this);
    m_delegate->scrollViewDidZoom(this);
}

} // namespace engine
