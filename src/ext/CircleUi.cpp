#include "ext/CircleUi.h"

#include "engine/actions/CallFuncN.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/ClippedVisit.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ScissorClip.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/touch/Touch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Tag of the carousel's own slides, so that stopping them leaves a script's actions on
// the items alone.
constexpr int kSlideActionTag = 0x43755369;

} // namespace

CircleUi::CircleUi()
    : m_items(Array::create())
{
    m_items->retain();
}

CircleUi::~CircleUi()
{
    m_items->removeAllObjects();
    m_items->release();
    m_pageDelegate = nullptr;
}

CircleUi* CircleUi::create(Size size)
{
    auto* carousel = new CircleUi();
    if (!carousel->init(size)) {
        delete carousel;
        return nullptr;
    }
    carousel->autorelease();
    return carousel;
}

bool CircleUi::init(Size size)
{
    if (!Layer::init())
        return false;
    setContentSize(size);
    m_viewSize = size;
    ignoreAnchorPointForPosition(false);
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
    // Shown by the first scale pass (or by the script).
    Layer::setVisible(false);
    scheduleUpdate();
    return true;
}

// --- layout ----------------------------------------------------------------------------

int CircleUi::addPersNodes(Array* items, Size per)
{
    setPerSize(per);
    const Size& content = getContentSize();
    float gap = per.width == content.width ? 0.f : (content.width - 3.f * per.width) * 0.25f;
    if (items) {
        for (Ref* object : *items) {
            auto* item = dynamic_cast<Node*>(object);
            if (!item || item->getParent())
                continue;
            Point position;
            if (m_items->empty()) {
                position = Point(gap + per.width * 0.5f, content.height * 0.5f);
            } else {
                auto* previous = static_cast<Node*>(m_items->lastObject());
                position = previous->getPosition() + Point(gap + item->getContentSize().width, 0.f);
            }
            m_items->addObject(item);
            item->setPosition(position);
            int slot = static_cast<int>(m_items->count());
            item->setTag(slot);
            addChild(item, 1);
            m_slots[slot] = position;
        }
    }
    int count = static_cast<int>(m_items->count());
    m_step = Point(gap + per.width, 0.f);
    if (count > 0) {
        m_slots[0] = m_slots[1] - m_step;
        m_slots[count + 1] = m_slots[count] + m_step;
    }
    m_totalNums = count;
    m_reportedPage = m_pageIndex;
    return count;
}

void CircleUi::setScaleChild(float a, float b)
{
    m_scaleA = a;
    m_scaleB = b;
    m_moved = true;
    if (!m_scalePassScheduled) {
        m_scalePassScheduled = true;
        schedule(schedule_selector(CircleUi::checkPoint));
    }
}

Node* CircleUi::getNodeByTag(int slot) const
{
    for (Ref* object : *m_items) {
        auto* item = static_cast<Node*>(object);
        if (item->getTag() == slot)
            return item;
    }
    return nullptr;
}

int CircleUi::judgeMoveTag(int slot, int delta) const
{
    int moved = slot + delta;
    int entries = static_cast<int>(m_slots.size());
    if (moved > entries)
        moved -= entries;
    return moved;
}

void CircleUi::placeAtSlot(Node* item, int slot)
{
    // Looked up, never created: an empty entry would count as a slot in judgeMoveTag.
    auto found = m_slots.find(slot);
    if (found != m_slots.end())
        item->setPosition(found->second);
}

// --- moving ----------------------------------------------------------------------------

void CircleUi::touchMove(float dx)
{
    if (dx != 0.f) {
        m_lastDelta = dx;
        fillNodes(dx > 0.f);
    }
    for (Ref* object : *m_items) {
        auto* item = static_cast<Node*>(object);
        item->setPosition(item->getPosition() + Point(dx, 0.f));
    }
}

void CircleUi::fillNodes(bool right)
{
    if (right) {
        if (getNodeByTag(0))
            return;
        Node* last = getNodeByTag(m_totalNums);
        Node* first = getNodeByTag(1);
        if (!last || !first)
            return;
        last->setPosition(first->getPosition() - m_step);
        last->setTag(0);
    } else {
        if (getNodeByTag(m_totalNums))
            return;
        Node* first = getNodeByTag(0);
        Node* beforeLast = getNodeByTag(m_totalNums - 1);
        if (!first || !beforeLast)
            return;
        first->setPosition(beforeLast->getPosition() + m_step);
        first->setTag(m_totalNums);
    }
}

void CircleUi::moveByTag(Node* node, int delta, int ordinal, bool animate)
{
    if (!node)
        return;
    int slot = judgeMoveTag(node->getTag(), delta);
    node->setTag(slot);
    bool last = ordinal == static_cast<int>(m_items->count());
    auto found = m_slots.find(slot);
    if (animate && found != m_slots.end()) {
        Action* slide = MoveTo::create(kSlideDuration, found->second);
        if (last)
            slide = Sequence::createWithTwoActions(static_cast<FiniteTimeAction*>(slide),
                CallFuncN::create(this, callfuncN_selector(CircleUi::moveForPrepare)));
        slide->setTag(kSlideActionTag);
        node->runAction(slide);
        return;
    }
    if (found != m_slots.end())
        node->setPosition(found->second);
    // A slot without a place gets no slide, so the last item re-arms here.
    if (last)
        moveForPrepare(node);
}

void CircleUi::moveForPrepare(Node*)
{
    m_lastMoveOver = true;
    m_touchEnded = true;
}

void CircleUi::moveToIndex(int index, bool animate)
{
    int total = static_cast<int>(m_items->count());
    // Out of range no item would slide in, and the carousel would wait for that slide
    // (last move over false) for ever.
    if (index < 1 || index > total)
        return;
    for (Ref* object : *m_items)
        static_cast<Node*>(object)->stopActionByTag(kSlideActionTag);
    if (animate)
        m_lastMoveOver = false;
    else
        m_lastMoveOver = true;
    // A snap cut short by the jump no longer re-arms touches at its end.
    if (!animate && m_touches.empty())
        m_touchEnded = true;
    int shift = m_pageIndex - index;
    int k = 0;
    for (Ref* object : *m_items) {
        auto* item = static_cast<Node*>(object);
        int slot = item->getTag() + shift;
        while (slot > total)
            slot -= total;
        while (slot < 0)
            slot += total;
        item->setTag(slot);
        auto found = m_slots.find(slot);
        if (!animate || k + 1 != index) {
            placeAtSlot(item, slot);
        } else if (found != m_slots.end()) {
            item->setPosition(found->second + (shift < 0 ? m_step : Point() - m_step));
            Action* slide = Sequence::createWithTwoActions(MoveTo::create(kSlideDuration, found->second),
                CallFuncN::create(this, callfuncN_selector(CircleUi::moveForPrepare)));
            slide->setTag(kSlideActionTag);
            item->runAction(slide);
        } else {
            moveForPrepare(item);
        }
        ++k;
    }
    m_pageIndex = index;
    m_moved = true;
}

void CircleUi::setPage(int page)
{
    int total = static_cast<int>(m_items->count());
    if (total == 0 || page < 1 || page > total)
        return;
    int shift = m_reportedPage - page;
    if (shift == 1 || shift == -1) {
        for (Ref* object : *m_items)
            static_cast<Node*>(object)->stopActionByTag(kSlideActionTag);
        fillNodes(shift > 0);
        int ordinal = 1;
        for (Ref* object : *m_items)
            moveByTag(static_cast<Node*>(object), shift, ordinal++, false);
    } else {
        // Slot arithmetic covers one step only; farther pages (and the wrap from total to
        // 1) jump as moveToIndex does.
        moveToIndex(page, false);
    }
    m_reportedPage = m_pageIndex = page;
    m_moved = true;
    reportPage();
}

void CircleUi::doMove(float releaseX)
{
    int total = static_cast<int>(m_items->count());
    if (total == 0) {
        // Nothing slides, so nothing would re-arm touches.
        m_touchEnded = true;
        return;
    }
    int direction = 0;
    if (std::fabs(releaseX - m_dragStart.x) - m_perSize.width / 5.f >= 0.f) {
        if (m_lastDelta < 0.f)
            direction = -1;
        else if (m_lastDelta > 0.f)
            direction = 1;
    }
    m_lastMoveOver = false;
    int ordinal = 1;
    for (Ref* object : *m_items)
        moveByTag(static_cast<Node*>(object), direction, ordinal++, true);
    if (direction == 0)
        return;
    // 1..total after setPage or moveToIndex, 0..total-1 after drags: normalised first, so
    // that a snap left from page total reports page 1.
    int index = ((m_pageIndex % total) + total) % total - direction;
    if (index >= total)
        index = 0;
    else if (index < 0)
        index = total - 1;
    m_pageIndex = index;
    m_reportedPage = index == 0 ? total : index;
    reportPage();
}

void CircleUi::reportPage()
{
    RetainGuard alive(this);
    int page = m_reportedPage;
    if (m_pageDelegate)
        m_pageDelegate->onPageChange(page);
    if (m_pageHandler)
        m_pageHandler.call(page);
}

// --- scale pass and frames ---------------------------------------------------------------

void CircleUi::checkPoint(float)
{
    if (m_moved)
        makeScaleAndColor();
}

void CircleUi::makeScaleAndColor()
{
    float centre = boundingBox().origin.x + m_viewSize.width * 0.5f;
    // A centre at 0 gives no distance ratio: the items keep their scale and colour.
    if (centre != 0.f) {
        for (Ref* object : *m_items) {
            auto* item = static_cast<Node*>(object);
            Node* parent = item->getParent();
            if (!parent)
                continue;
            Point world = parent->convertToWorldSpace(item->getPosition());
            float s = m_scaleA - m_scaleB * std::fabs(std::fabs(world.x) - centre) / centre;
            if (!(s > 0.f))
                continue;
            item->setScale(s);
            // Clamped: a scale above 1 must stay white, not wrap to a dark grey.
            auto grey = static_cast<std::uint8_t>(std::clamp(static_cast<int>(s * 255.f), 0, 255));
            Color3B colour(grey, grey, grey);
            item->setColor(colour);
            for (Ref* child : *item->getChildren())
                static_cast<Node*>(child)->setColor(colour);
        }
    }
    // Revealed once: a carousel the script hides later stays hidden.
    if (!m_revealed) {
        m_revealed = true;
        Layer::setVisible(true);
    }
}

void CircleUi::update(float dt)
{
    if (m_timing)
        m_draggingTime += dt;
}

// --- touches ---------------------------------------------------------------------------

bool CircleUi::touchInSize(Touch* touch) const
{
    if (!touch)
        return false;
    Point p = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch->getLocation();
    return boundingBox().containsPoint(p);
}

void CircleUi::resetGesture()
{
    ++m_gesture;
    m_touches.reset();
    for (Ref* object : *m_items) {
        auto* item = static_cast<Node*>(object);
        item->stopActionByTag(kSlideActionTag);
        placeAtSlot(item, item->getTag());
    }
    m_lastMoveOver = true;
    m_touchEnded = true;
    m_firstMovePending = true;
    m_dragStartCaptured = false;
    // The items may have jumped: let the scale pass follow them.
    m_moved = true;
}

bool CircleUi::touchBegan(Touch* touch, Event*)
{
    m_draggingTime = 0.f;
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    // An end this carousel never heard (its touch was lifted while it was out of reach)
    // must not keep it refusing touches.
    if (m_touches.dropEndedTouches() > 0)
        resetGesture();
    if (!m_touches.empty() || !m_touchEnded || !touchInSize(touch))
        return false;
    ++m_gesture;
    m_touches.track(touch);
    m_touchEnded = false;
    m_timing = true;
    m_firstMovePending = true;
    m_dragStartCaptured = false;
    m_previousTouch = touch->getLocation();
    m_touchStart = convertTouchToNodeSpace(touch);
    m_moved = false;
    m_movePos = false;
    return true;
}

void CircleUi::touchMoved(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    float dx = (convertTouchToNodeSpace(touch) - m_touchStart).x;
    if (!TouchTracker::reachesDragStart(dx))
        return;
    if (!touchInSize(touch))
        return;
    if (m_firstMovePending) {
        m_firstMovePending = false;
        return;
    }
    m_previousTouch = touch->getPreviousLocation();
    if (!m_dragStartCaptured) {
        m_dragStart = m_previousTouch;
        m_dragStartCaptured = true;
    }
    if (m_draggingTime > SCROLLRATE && m_lastMoveOver) {
        m_moved = true;
        if (!m_moveLock)
            touchMove(touch->getLocation().x - m_previousTouch.x);
    }
}

void CircleUi::touchEnded(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    RetainGuard alive(this);
    RetainGuard touchAlive(touch);
    m_touches.untrack(touch);
    const unsigned gesture = m_gesture;
    if (m_moved) {
        if (m_moveHandler)
            m_moveHandler.call(scriptObject(this, "CircleUi"));
        // The handler ended this gesture (removed or hid the carousel, jumped a page...).
        if (gesture != m_gesture)
            return;
        if (!m_moveLock) {
            doMove(touch->getLocation().x);
            return;
        }
        m_touchEnded = true;
        return;
    }
    m_touchEnded = true;
    if (!m_clickHandler)
        return;
    // Handlers may add or remove children: walk a retained copy, and skip children that
    // have left meanwhile.
    Array* children = Array::createWithArray(getChildren());
    RetainGuard childrenAlive(children);
    for (Ref* object : *children) {
        auto* child = static_cast<Node*>(object);
        if (child->getParent() != this)
            continue;
        if (child->boundingBox().containsPoint(convertTouchToNodeSpace(touch)))
            m_clickHandler.call(scriptObject(child, "Node"));
    }
}

void CircleUi::touchCancelled(Touch* touch, Event*)
{
    if (!m_touches.untrack(touch))
        return;
    ++m_gesture;
    if (m_moved && !m_moveLock && !m_items->empty() && m_lastMoveOver) {
        // Back to the slots with a slide; its end re-arms touches.
        m_lastMoveOver = false;
        int ordinal = 1;
        for (Ref* object : *m_items)
            moveByTag(static_cast<Node*>(object), 0, ordinal++, true);
        return;
    }
    m_touchEnded = true;
}

void CircleUi::onEnter()
{
    // A removal with cleanup stops the frame callbacks; without the dragging time a
    // carousel put back would never move again.
    if (!getScheduler()->hasUpdate(this))
        scheduleUpdate();
    if (m_scalePassScheduled && !isScheduled(schedule_selector(CircleUi::checkPoint)))
        schedule(schedule_selector(CircleUi::checkPoint));
    Layer::onEnter();
}

void CircleUi::onExit()
{
    // The dispatcher forgets this carousel's claim as it leaves; the end never comes.
    resetGesture();
    Layer::onExit();
}

void CircleUi::setVisible(bool visible)
{
    if (visible)
        m_revealed = true;
    else if (!m_touches.empty() || !m_touchEnded)
        resetGesture();
    Layer::setVisible(visible);
}

void CircleUi::setTouchEnabled(bool enabled)
{
    if (!enabled && (!m_touches.empty() || !m_touchEnded))
        resetGesture();
    Layer::setTouchEnabled(enabled);
}

// --- drawing ---------------------------------------------------------------------------

Rect CircleUi::getViewRect() const
{
    return scaledViewRect(this, m_viewSize);
}

void CircleUi::beforeDraw()
{
    if (!m_clippingToBounds)
        return;
    m_scissorRestored = false;
    QuadBatch::flush(); // what is pending draws outside the clip
    GLView* view = GLView::getInstance();
    Rect frame = getViewRect();
    if (view->isScissorEnabled()) {
        m_scissorRestored = true;
        m_tParentScissorRect = view->getScissorRect();
        // Apart, nothing of the carousel may show: an empty scissor, not the outer one.
        Rect clip = ScissorClip::intersection(frame, m_tParentScissorRect);
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    } else {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CircleUi::afterDraw()
{
    if (!m_clippingToBounds)
        return;
    QuadBatch::flush(); // what is pending draws inside the clip
    if (m_scissorRestored) {
        const Rect& r = m_tParentScissorRect;
        GLView::getInstance()->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void CircleUi::visit()
{
    if (!isVisible())
        return;
    MatrixStack& stack = MatrixStack::modelView();
    stack.push();
    transform();
    beforeDraw();
    // Drawing may remove nodes: walked by index, each child kept alive across its visit.
    const auto& list = getChildren()->data();
    std::size_t i = 0;
    for (; i < list.size(); ++i) {
        auto* child = static_cast<Node*>(list[i]);
        if (child->getZOrder() >= 0)
            break;
        RetainGuard alive(child);
        child->visit();
    }
    draw();
    for (; i < list.size(); ++i) {
        auto* child = static_cast<Node*>(list[i]);
        RetainGuard alive(child);
        child->visit();
    }
    afterDraw();
    stack.pop();
}
