/*
 * Implements the scene tree: a node's transform, its sorted list of retained children, entering
 * and leaving the running scene, and drawing. Geometry setters store their values and mark the
 * transform dirty; nodeToParentTransform() rebuilds it on the next read, and visit() multiplies it
 * into the model-view matrix before drawing the subtree. The child list stays sorted by z-order
 * and arrival because visit() splits it at z-order 0. The enter, exit and cleanup walks use
 * retained copies of the list, since callbacks may change it. Scheduling and actions are forwarded
 * to the Director's Scheduler and ActionManager.
 */
#include "engine/scene/Node.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/touch/Touch.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {
// Global so that arrival order is comparable across parents after reparenting.
unsigned s_nextOrderOfArrival = 1;
// getColor() returns a reference, so plain nodes need an object that outlives the call.
const Color3B kWhite {};

// Keeps the children alive while they are walked, for callbacks that remove them.
std::vector<Node*> retainedChildren(const Array* children)
{
    // A separate vector stays valid when a callback inserts into or removes from the original
    // list. Each caller must pass the result to releaseAll() once, or the children leak.
    std::vector<Node*> copy;
    copy.reserve(children->count());
    for (Ref* child : *children) {
        child->retain();
        copy.push_back(static_cast<Node*>(child));
    }
    return copy;
}

// May destroy nodes that were removed during the walk, so it has to come after their last use.
void releaseAll(const std::vector<Node*>& nodes)
{
    for (Node* node : nodes)
        node->release();
}
}

Node::Node()
    : m_children(new Array())
    , m_scriptType(currentScriptType())
{
}

Node::~Node()
{
    // Only a direct delete (a script's delete or collector) can destroy a node that
    // still has a parent, whose list holds a reference it must not release again.
    if (m_parent)
        m_parent->m_children->detachObject(this);
    // Children that someone else retains outlive this node. Their parent pointers are cleared
    // before the list lets go of them, so none is left pointing at a destroyed parent.
    for (Ref* child : *m_children)
        static_cast<Node*>(child)->m_parent = nullptr;
    m_children->release();
    if (m_userObject)
        m_userObject->release();
    if (m_shaderProgram)
        m_shaderProgram->release();
}

Node* Node::create()
{
    auto* node = new Node();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    // The caller holds no reference of its own: the node must be retained or added to a parent to
    // outlast the autorelease pool.
    node->autorelease();
    return node;
}

// --- geometry ----------------------------------------------------------------------

void Node::setPosition(const Point& position)
{
    m_position = position;
    m_transformDirty = true;
}

void Node::setAnchorPoint(const Point& anchor)
{
    if (anchor == m_anchorPoint)
        return;
    m_anchorPoint = anchor;
    updateAnchorPointInPoints();
}

void Node::ignoreAnchorPointForPosition(bool ignore)
{
    m_ignoreAnchorPointForPosition = ignore;
    m_transformDirty = true;
}

void Node::setContentSize(const Size& size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    updateAnchorPointInPoints();
}

void Node::updateAnchorPointInPoints()
{
    // An anchor of (0.5, 0.5) on a 200 by 100 content size gives (100, 50). Both setAnchorPoint()
    // and setContentSize() must come through here, because the transform uses this derived point
    // and not the normalised one.
    m_anchorPointInPoints = { m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height };
    m_transformDirty = true;
}

void Node::setScale(float scale)
{
    m_scaleX = m_scaleY = scale;
    m_transformDirty = true;
}

void Node::setScaleX(float scaleX)
{
    m_scaleX = scaleX;
    m_transformDirty = true;
}

void Node::setScaleY(float scaleY)
{
    m_scaleY = scaleY;
    m_transformDirty = true;
}

void Node::setRotation(float degrees)
{
    m_rotation = degrees;
    m_transformDirty = true;
}

const Color3B& Node::getColor() const
{
    return kWhite;
}

void Node::setUserObject(Ref* object)
{
    // The new object is retained before the old one is released, so setting the same object again
    // cannot destroy it in between.
    if (object)
        object->retain();
    if (m_userObject)
        m_userObject->release();
    m_userObject = object;
}

// --- children ----------------------------------------------------------------------

void Node::insertChild(Node* child, int zOrder)
{
    child->m_zOrder = zOrder;
    child->m_orderOfArrival = s_nextOrderOfArrival++;
    // Inserting z-order 0 into a list with z-orders 0, 0, 5 gives position 2, behind the equals
    // and before the 5.
    const auto& list = m_children->data();
    // After every child with a z-order <= zOrder: equal z-orders keep arrival order.
    auto it = std::upper_bound(list.begin(), list.end(), zOrder,
        [](int z, const Ref* other) { return z < static_cast<const Node*>(other)->m_zOrder; });
    m_children->insertObject(child, static_cast<unsigned>(it - list.begin()));
}

void Node::addChild(Node* child)
{
    // Uses the z-order and tag the child already carries, so values set before it had a parent are
    // kept. The null checks only protect these reads; the full form rejects null.
    addChild(child, child ? child->m_zOrder : 0, child ? child->m_tag : kInvalidTag);
}

void Node::addChild(Node* child, int zOrder)
{
    addChild(child, zOrder, child ? child->m_tag : kInvalidTag);
}

void Node::addChild(Node* child, int zOrder, int tag)
{
    // A child has to be removed from its old parent before it can be added here. The self test is
    // needed because the ancestor walk below starts at this node's parent.
    if (!child || child->m_parent || child == this)
        return;
    // A node under itself would make every visit and transform walk recurse without end.
    for (Node* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == child) {
            log("Node: refusing to add a node as a child of its own descendant");
            return;
        }
    }
    insertChild(child, zOrder);
    child->m_tag = tag;
    // The parent is set before the colour updates and onEnter(), so overrides of those already
    // find the child attached.
    child->m_parent = this;
    child->m_transformDirty = true;
    // The child takes on the inherited colour and opacity at once instead of waiting for the
    // parent's next change.
    if (isCascadeColorEnabled())
        child->updateDisplayedColor(getDisplayedColor());
    if (isCascadeOpacityEnabled())
        child->updateDisplayedOpacity(getDisplayedOpacity());
    // The child gets both callbacks back to back, in this order, as it joins a node that is
    // already running.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::reorderChild(Node* child, int zOrder)
{
    // An unchanged z-order returns here before the arrival number is touched, so the child keeps
    // its place among its equals.
    if (!child || child->m_parent != this || child->m_zOrder == zOrder)
        return;
    // The child moves within the list, so only the stretch between its old and new places
    // shifts: depth-sorted nodes change z-order a little on every frame, and a removal and
    // re-insertion would move the whole list each time.
    auto& list = const_cast<std::vector<Ref*>&>(m_children->data());
    // Compares z-order first and arrival second: (0, 9) comes before (1, 2), and (1, 2) before (1,
    // 5). Arrival numbers make the key precise enough for the binary search to land on the child
    // itself.
    auto byPlace = [](const Ref* other, const std::pair<int, unsigned>& key) {
        const auto* node = static_cast<const Node*>(other);
        return std::pair(node->m_zOrder, node->m_orderOfArrival) < key;
    };
    // The list is sorted by (z-order, arrival); a subclass that changed z-orders by hand
    // may have left it otherwise, and then the plain search finds the child.
    auto from = std::lower_bound(
        list.begin(), list.end(), std::pair(child->m_zOrder, child->m_orderOfArrival), byPlace);
    // A sorted list gives the child directly; otherwise the linear search decides, and a child
    // that is not in the list leaves everything unchanged.
    if (from == list.end() || *from != child)
        from = std::find(list.begin(), list.end(), child);
    if (from == list.end())
        return;
    // After every other child with a z-order <= zOrder (equal z-orders keep arrival
    // order). The new place is usually a few steps away: walk there.
    auto zOf = [](const Ref* other) { return static_cast<const Node*>(other)->m_zOrder; };
    if (zOrder > child->m_zOrder) {
        auto to = from + 1;
        while (to != list.end() && zOf(*to) <= zOrder)
            ++to;
        // Shifts the passed siblings one place left and puts the child behind them. With a, b, c,
        // d at z-orders 0, 1, 2, 5, moving a to 2 passes b and c and gives b, c, a, d.
        std::rotate(from, from + 1, to);
    } else {
        auto to = from;
        while (to != list.begin() && zOf(*(to - 1)) > zOrder)
            --to;
        // The walk back stops at the first sibling whose z-order is not greater, so the child
        // lands behind its equals. With a, b, c, d at 0, 1, 2, 5, moving d to 1 passes only c and
        // gives a, b, d, c.
        std::rotate(to, from, from + 1);
    }
    // Written only now, because the search above depends on the old z-order and arrival number.
    // The new number makes the child the latest among its new equals, matching its place in the
    // list.
    child->m_zOrder = zOrder;
    child->m_orderOfArrival = s_nextOrderOfArrival++;
}

void Node::sortAllChildren()
{
    // Sorts the array's own storage in place, which only permutes pointers and leaves the
    // reference counts alone.
    auto& list = const_cast<std::vector<Ref*>&>(m_children->data());
    std::stable_sort(list.begin(), list.end(), [](const Ref* a, const Ref* b) {
        auto* na = static_cast<const Node*>(a);
        auto* nb = static_cast<const Node*>(b);
        return na->m_zOrder != nb->m_zOrder ? na->m_zOrder < nb->m_zOrder
                                            : na->m_orderOfArrival < nb->m_orderOfArrival;
    });
}

void Node::setZOrder(int zOrder)
{
    // Without a parent there is no list to keep sorted; the value is stored and used by a later
    // addChild() that names no z-order.
    if (m_parent)
        m_parent->reorderChild(this, zOrder);
    else
        m_zOrder = zOrder;
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (!child || child->m_parent != this)
        return;
    // The list may hold the last reference, so this one keeps the child alive through its
    // callbacks and the removal until the release at the end.
    child->retain();
    // The exit callbacks run while the child is still attached, so they can reach its parent.
    if (m_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    // onExit may already have moved it elsewhere.
    if (child->m_parent == this) {
        child->m_parent = nullptr;
        m_children->removeObject(child);
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    removeChild(getChildByTag(tag), cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    std::vector<Node*> children = retainedChildren(m_children);
    for (Node* child : children) {
        // A callback of an earlier sibling may have removed or moved this child already; it is
        // then no longer this node's to exit or detach.
        if (child->m_parent != this)
            continue;
        if (m_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        if (child->m_parent == this) {
            child->m_parent = nullptr;
            m_children->removeObject(child);
        }
    }
    releaseAll(children);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (m_parent)
        m_parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const
{
    // Looks at direct children only. New nodes carry kInvalidTag, so searching for that value
    // finds the first untagged child.
    for (Ref* child : *m_children)
        if (static_cast<Node*>(child)->m_tag == tag)
            return static_cast<Node*>(child);
    return nullptr;
}

// --- scene membership ----------------------------------------------------------------

void Node::onEnter()
{
    // Set before the children are walked, so a child that a callback adds is entered by addChild()
    // straight away. The check on the child's own flag below stops a second onEnter() for one that
    // was removed and added again.
    m_running = true;
    std::vector<Node*> children = retainedChildren(m_children);
    for (Node* child : children)
        if (child->m_parent == this && !child->m_running)
            child->onEnter();
    releaseAll(children);
}

void Node::onExit()
{
    // Cleared first, so a child that a callback adds to this node from here on is not entered.
    m_running = false;
    std::vector<Node*> children = retainedChildren(m_children);
    for (Node* child : children)
        if (child->m_parent == this && child->m_running)
            child->onExit();
    releaseAll(children);
}

void Node::cleanup()
{
    // Does not depend on whether the node is running, and leaves the tree intact: the children
    // stay attached and only their callbacks and actions stop.
    stopAllActions();
    unscheduleAllSelectors();
    std::vector<Node*> children = retainedChildren(m_children);
    for (Node* child : children)
        child->cleanup();
    releaseAll(children);
}

// --- drawing -------------------------------------------------------------------------

void Node::transform()
{
    MatrixStack::modelView().multiply(nodeToParentTransform());
}

// Recurses to the root before multiplying. For a root, its child A and this node under A, the
// root's transform goes in first, then A's. This node's own transform is left to the caller.
void Node::transformAncestors()
{
    if (!m_parent)
        return;
    m_parent->transformAncestors();
    m_parent->transform();
}

void Node::setShaderProgram(GLProgram* program)
{
    // Retained before the old program is released, so passing the current program again is
    // harmless.
    if (program)
        program->retain();
    if (m_shaderProgram)
        m_shaderProgram->release();
    m_shaderProgram = program;
}

void Node::visit()
{
    if (!m_visible)
        return;
    QuadBatch::Scope scope;
    MatrixStack& stack = MatrixStack::modelView();
    // Paired with the pop at the end, so this node's transform applies to its subtree but not to
    // its siblings. The invisible case returns before the push and keeps the stack balanced.
    stack.push();
    transform();
    // Drawing may remove nodes; the list is walked by index and children kept alive.
    const auto& list = m_children->data();
    // The index carries over from the first loop to the second. With z-orders -2, -1, 0, 3 the
    // first two children are visited, then draw() runs, then the other two, which works only while
    // the list is sorted. The size is read again on each step because the list can change during
    // drawing.
    std::size_t i = 0;
    for (; i < list.size(); ++i) {
        auto* child = static_cast<Node*>(list[i]);
        if (child->m_zOrder >= 0)
            break;
        child->retain();
        child->visit();
        child->release();
    }
    draw();
    for (; i < list.size(); ++i) {
        auto* child = static_cast<Node*>(list[i]);
        child->retain();
        child->visit();
        child->release();
    }
    stack.pop();
}

// --- transforms ----------------------------------------------------------------------

AffineTransform Node::nodeToParentTransform() const
{
    // Every change to position, anchor, size, scale or rotation has to set the dirty flag, or this
    // returns the old matrix.
    if (!m_transformDirty)
        return m_transform;
    // T(position [+ anchor when ignoring it]) * R * S * T(-anchor).
    float x = m_position.x, y = m_position.y;
    if (m_ignoreAnchorPointForPosition) {
        x += m_anchorPointInPoints.x;
        y += m_anchorPointInPoints.y;
    }
    float c = 1.f, s = 0.f;
    if (m_rotation != 0.f) {
        // Negated because the rotation is clockwise while the matrix turns counter-clockwise with
        // y pointing up. At 90 degrees c is 0 and s is -1, so at scale 1 the x axis (1, 0) maps to
        // (0, -1), pointing down.
        float radians = -m_rotation * 3.14159265358979323846f / 180.f;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    AffineTransform t;
    t.a = c * m_scaleX;
    t.b = s * m_scaleX;
    t.c = -s * m_scaleY;
    t.d = c * m_scaleY;
    float ax = m_anchorPointInPoints.x, ay = m_anchorPointInPoints.y;
    // Chosen so that the anchor point lands exactly on (x, y). With position (100, 50), anchor
    // (10, 10) in points, scale 2 and no rotation, the offset is (80, 30), and the anchor maps to
    // 80 + 2 * 10 = 100 and 30 + 2 * 10 = 50.
    t.tx = x - (t.a * ax + t.c * ay);
    t.ty = y - (t.b * ax + t.d * ay);
    m_transform = t;
    m_transformDirty = false;
    return t;
}

AffineTransform Node::nodeToWorldTransform() const
{
    AffineTransform t = nodeToParentTransform();
    // Applies each ancestor in turn up to the root. Without scale or rotation the offsets add up:
    // (10, 0) inside (100, 0) inside (5, 0) ends at (115, 0).
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = p->nodeToParentTransform().concat(t);
    return t;
}

Point Node::convertToNodeSpace(const Point& worldPoint) const
{
    // Each call walks the ancestors and inverts the result again, so code converting many points
    // does better to hold one worldToNodeTransform().
    return worldToNodeTransform().apply(worldPoint);
}

Point Node::convertToWorldSpace(const Point& nodePoint) const
{
    return nodeToWorldTransform().apply(nodePoint);
}

Point Node::convertToNodeSpaceAR(const Point& worldPoint) const
{
    // The anchor point itself becomes (0, 0): on a 200 by 100 node anchored at its centre, the
    // lower corner reads (-100, -50).
    return convertToNodeSpace(worldPoint) - m_anchorPointInPoints;
}

Point Node::convertToWorldSpaceAR(const Point& nodePoint) const
{
    return convertToWorldSpace(nodePoint + m_anchorPointInPoints);
}

Point Node::convertTouchToNodeSpace(const Touch* touch) const
{
    return touch ? convertToNodeSpace(touch->getLocation()) : Point();
}

Point Node::convertTouchToNodeSpaceAR(const Touch* touch) const
{
    return touch ? convertToNodeSpaceAR(touch->getLocation()) : Point();
}

Rect Node::boundingBox() const
{
    // The result is in the parent's space and covers this node's content size only; children that
    // reach outside it do not count.
    return nodeToParentTransform().applyToRect(Rect(0.f, 0.f, m_contentSize.width, m_contentSize.height));
}

// --- scheduling ----------------------------------------------------------------------

Scheduler* Node::getScheduler() const
{
    return Director::getInstance()->getScheduler();
}

ActionManager* Node::getActionManager() const
{
    return Director::getInstance()->getActionManager();
}

void Node::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.f, Scheduler::kRepeatForever, 0.f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, Scheduler::kRepeatForever, 0.f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay)
{
    Scheduler* scheduler = getScheduler();
    // The current pause state is passed on because the scheduler adopts this argument for a target
    // with nothing scheduled yet. Passing false would wake a node that had been paused beforehand.
    scheduler->scheduleSelector(selector, this, interval, repeat, delay, scheduler->isTargetPaused(this));
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    // A repeat count of 0 means no runs after the first, so the timer removes itself as it fires.
    schedule(selector, 0.f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    getScheduler()->unscheduleSelector(selector, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const
{
    return getScheduler()->isScheduled(selector, this);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    Scheduler* scheduler = getScheduler();
    // Keeps a paused node paused, as in schedule().
    scheduler->scheduleUpdateForTarget(this, priority, scheduler->isTargetPaused(this));
}

void Node::unscheduleUpdate()
{
    getScheduler()->unscheduleUpdateForTarget(this);
}

void Node::unscheduleAllSelectors()
{
    getScheduler()->unscheduleAllForTarget(this);
}

void Node::pauseSchedulerAndActions()
{
    // Affects this node alone; children have their own entries and keep running.
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions()
{
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

// --- actions -------------------------------------------------------------------------

Action* Node::runAction(Action* action)
{
    if (!action)
        return nullptr;
    ActionManager* manager = getActionManager();
    // The scheduler remembers a pause even for a node that had no actions yet.
    bool paused = manager->isTargetPaused(this) || getScheduler()->isTargetPaused(this);
    // The action starts out paused if either manager has the node paused, so it does not move a
    // node that pauseSchedulerAndActions() has stopped.
    manager->addAction(action, this, paused);
    return action;
}

void Node::stopAllActions()
{
    getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    // The action alone identifies what to stop; this node is not passed along.
    getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const
{
    return getActionManager()->getActionByTag(tag, this);
}

unsigned Node::getNumberOfRunningActions() const
{
    return getActionManager()->numberOfRunningActionsInTarget(this);
}

} // namespace engine
