/*
 * Turns child nodes on a flattened ring, with the item in front drawn largest. Each child has an
 * angle in m_angles, and updateComponent turns all angles by one step and derives scale, position
 * and z order from them. Two timers drive it: update follows the finger or coasts with falling
 * speed, then hands over to updateAngel, which eases the front item into place and calls the
 * move-end handler. A new touch takes control back to update. The z orders set by the last step
 * also decide which items can be tapped.
 */
#include "ext/CircleMenu.h"

#include "engine/base/Log.h"
#include "engine/touch/Touch.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

int truncated(float value)
{
    return static_cast<int>(value);
}

// Stable and allocation-free (std::stable_sort takes a buffer): the ring is nearly in
// order from one step to the next, and a few dozen items at most.
template <class Less> void insertionSort(std::vector<Node*>& nodes, Less less)
{
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        Node* node = nodes[i];
        std::size_t j = i;
        // A strict comparison stops the shift at equal elements, so items of equal scale keep
        // their order instead of swapping from step to step.
        for (; j > 0 && less(node, nodes[j - 1]); --j)
            nodes[j] = nodes[j - 1];
        nodes[j] = node;
    }
}

} // namespace

CircleMenu::~CircleMenu()
{
    // The top node and the keys of the angle table are retained, so both are given up here.
    setTopNode(nullptr);
    forgetAngles();
}

CircleMenu* CircleMenu::create(Size size)
{
    auto* menu = new CircleMenu();
    if (!menu->init(size)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    // Registered while in the scene (Layer's enter and exit), so a menu that leaves the
    // scene stops receiving touches.
    menu->setTouchMode(TouchMode::OneByOne);
    menu->setTouchPriority(1);
    menu->setSwallowsTouches(true);
    menu->setTouchEnabled(true);
    return menu;
}

CircleMenu* CircleMenu::create(const NodeList& items, Size size)
{
    auto* menu = new CircleMenu();
    if (!menu->init(items, size)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool CircleMenu::init(const NodeList& items, Size size)
{
    if (!init(size))
        return false;
    for (Node* item : items)
        addComponent(item);
    return true;
}

bool CircleMenu::init(Size size)
{
    if (!Layer::init())
        return false;
    setContentSize(size);
    return true;
}

void CircleMenu::addComponent(Node* node)
{
    if (node)
        addChild(node);
}

void CircleMenu::setLockOffset(float offset, int mode)
{
    m_locked = true;
    m_lockOffset = offset;
    m_lockMode = mode;
}

void CircleMenu::unLockOffset()
{
    m_locked = false;
    m_lockOffset = 0.f;
    m_lockMode = 2;
}

void CircleMenu::setTopNode(Node* node)
{
    // Retained before the old one is released, so setting the same node again cannot destroy it.
    if (node)
        node->retain();
    if (m_topNode)
        m_topNode->release();
    m_topNode = node;
}

float& CircleMenu::angleSlot(Node* child)
{
    auto found = m_angles.find(child);
    if (found != m_angles.end())
        return found->second;
    // The table holds its own reference to each key, so a removed child's address cannot be reused
    // by another node while its angle is stored.
    child->retain();
    return m_angles.emplace(child, kBackAngle).first->second;
}

float CircleMenu::angleOf(Node* child)
{
    return child ? angleSlot(child) : 0.f;
}

void CircleMenu::forgetAngles()
{
    for (auto& entry : m_angles)
        entry.first->release();
    m_angles.clear();
}

void CircleMenu::restartSpin()
{
    // Unscheduled first, so that a repeated call starts a fresh timer at the fixed interval.
    unschedule(schedule_selector(CircleMenu::update));
    schedule(schedule_selector(CircleMenu::update), kStepInterval);
}

void CircleMenu::reloadData()
{
    Array* children = getChildren();
    unsigned count = children->count();
    if (count == 0)
        return;
    // Old angles go first, which also lets go of children removed since the last load.
    forgetAngles();
    // Integer division on purpose: with 7 items the ring does not close (51 degrees).
    auto step = static_cast<float>(360 / static_cast<int>(count));
    int i = 0;
    for (Ref* object : *children) {
        // Item 0 starts at 90 degrees, the place easeStop brings items to. With 5 items the step
        // is 72: 90, 162, 234 and so on. A lock mode above 2 shifts all back by one step, so item
        // 0 starts at 18 and item 1 at 90.
        int k = m_lockMode > 2 ? i - 1 : i;
        angleSlot(static_cast<Node*>(object)) = static_cast<float>(k) * step + 90.f;
        ++i;
    }
    restartSpin();
}

bool CircleMenu::sortOnDepth(const Node* a, const Node* b)
{
    // Scale stands for depth here: the smaller item counts as further back.
    return a->getScaleX() < b->getScaleX();
}

void CircleMenu::updateComponent(float delta)
{
    Array* children = getChildren();
    const unsigned count = children->count();
    // No items: nothing to place, and k below would divide by zero.
    if (count == 0)
        return;
    // The lock limits the total turn. With an offset of 30 and 25 used up, a step of 8 would make
    // 33, so it is taken back and the ring is placed again without turning.
    if (m_locked) {
        m_accumulated += delta;
        if (static_cast<float>(std::abs(truncated(m_accumulated))) >= m_lockOffset) {
            m_accumulated -= delta;
            delta = 0.f;
        }
    }
    const Size& size = getContentSize();
    const float cx = size.width * 0.5f;
    const float cy = size.height * 0.5f;
    const float k = m_itemScaleB / static_cast<float>(count);
    // The children are copied first: reordering them below re-sorts the child list.
    m_sorted.clear();
    for (Ref* object : *children) {
        auto* child = static_cast<Node*>(object);
        m_sorted.push_back(child);
        float& angle = angleSlot(child);
        angle += delta;
        // Keeps the angle within one turn either way: 365 becomes 5 and -361 becomes -1. The sign
        // survives, and easeStop relies on it.
        if (angle > 360.f)
            angle -= 360.f;
        else if (angle < -360.f)
            angle += 360.f;
        double theta = static_cast<double>(angle * kDegreesToRadians);
        auto s = static_cast<float>(std::sin(theta));
        double c = std::cos(theta);
        float scale = ((k * s + m_itemScaleA) * 0.05f + 0.2f) * m_scaleFactor;
        child->setScale(scale);
        // The ring spans the full width: 0 degrees gives x = 0, 90 the centre and 180 the right
        // edge. Height hardly changes: y is cy - 15 at 90 degrees and cy - 5 at 270.
        auto x = static_cast<float>(static_cast<double>(cx) - c * static_cast<double>(cx));
        float y = cy - s * 5.f - 10.f;
        child->setPosition(Point(x, y));
    }
    insertionSort(m_sorted, sortOnDepth);
    // The largest item sorts last; the early return for an empty ring guarantees that there is
    // one.
    setTopNode(m_sorted.back());
    for (std::size_t p = m_sorted.size(); p-- > 0;) {
        Node* child = m_sorted[p];
        // The rank becomes the z order, 0 at the back, and frontItem and touchEnded read it later.
        // Labels show from rank 3 up: with 7 items, on the front four.
        child->setZOrder(static_cast<int>(p));
        if (Node* label = child->getChildByTag(kLabelTag))
            label->setVisible(p > 2);
    }
}

Node* CircleMenu::frontItem() const
{
    Array* children = getChildren();
    const int front = static_cast<int>(children->count()) - 1;
    Node* last = nullptr;
    for (Ref* object : *children) {
        last = static_cast<Node*>(object);
        // The front item has the highest rank, count - 1. If no child has it, the last child is
        // returned, and null when there are none.
        if (last->getZOrder() == front)
            return last;
    }
    return last;
}

void CircleMenu::update(float)
{
    if (m_touching) {
        // Speed is the finger's travel since the last step, scaled and limited. Moving
        // m_previousTouch up means that a resting finger gives 0 at the next step.
        m_speed = std::clamp((m_currentTouch.x - m_previousTouch.x) * m_dragFactor, -m_maxSpeed, m_maxSpeed);
        m_previousTouch = m_currentTouch;
    } else {
        m_speed *= m_damping;
    }
    updateComponent(m_speed);
    // Speeds strictly between -1 and 1 truncate to 0 and count as stopped.
    if (!m_touching && std::abs(truncated(m_speed)) < 1) {
        Node* front = frontItem();
        if (!front)
            return;
        setTopNode(front);
        easeStop(front);
    }
}

void CircleMenu::easeStop(Node* item)
{
    if (!item)
        return;
    m_easeTime = 0.f;
    float a = angleOf(item);
    // The front is 90 degrees, or -270 for angles at or below zero: 70 needs +20 and -250 needs
    // -20. Choosing by sign avoids crossing the wrap.
    m_easeDelta = a > 0.f ? 90.f - a : -(a + 270.f);
    if (std::abs(truncated(m_easeDelta)) > 1) {
        // Both timers are stopped first, so the coasting step and the ease never turn the ring
        // together.
        unschedule(schedule_selector(CircleMenu::updateAngel));
        unschedule(schedule_selector(CircleMenu::update));
        schedule(schedule_selector(CircleMenu::updateAngel), kStepInterval);
    }
}

void CircleMenu::updateAngel(float dt)
{
    m_easeTime += dt;
    if (m_easeTime >= kEaseDuration) {
        m_easeTime = kEaseDuration;
        // Stopped before the handler runs, so that a handler restarting the ring
        // (reloadData, a new ease) is not undone here.
        unschedule(schedule_selector(CircleMenu::updateAngel));
        log(" ======= node is pressed %d ======= ", m_topNode ? m_topNode->getZOrder() : 0);
        if (m_moveEndHandler && m_topNode) {
            // The handler may remove the menu or replace the top node, so both are held through
            // the call.
            RetainGuard alive(this);
            RetainGuard top(m_topNode);
            m_moveEndHandler.call(scriptObject(m_topNode, "Node"));
        }
        return;
    }
    // Turns at ten times the distance per second: for 20 degrees, a dt of 0.02 moves 4 degrees,
    // and steps adding up to 0.1 s cover it all.
    updateComponent(dt * m_easeDelta * 10.f);
}

// --- touches ---------------------------------------------------------------------------

void CircleMenu::dropTouch()
{
    m_touches.reset();
    m_touching = false;
    m_moved = false;
}

bool CircleMenu::touchBegan(Touch* touch, Event*)
{
    m_moved = false;
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    // A tracked touch that has already ended would otherwise block every new one at the check
    // below, as the ring follows one finger at a time.
    if (m_touches.dropEndedTouches() > 0)
        dropTouch();
    if (!m_touches.empty())
        return false;
    // The bounding box is in the parent's space, so the touch is converted to that.
    Point p = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch->getLocation();
    if (!boundingBox().containsPoint(p))
        return false;
    m_touches.track(touch);
    m_touching = true;
    // Both points start equal, so the first step does not jump.
    m_previousTouch = m_currentTouch = touch->getLocation();
    // The finger takes over from an ease that was running.
    unschedule(schedule_selector(CircleMenu::updateAngel));
    restartSpin();
    return true;
}

void CircleMenu::touchMoved(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    m_currentTouch = touch->getLocation();
    if (!m_moved) {
        // update moves m_previousTouch up at every step, so this measures travel since the last
        // step, not since the touch began. A whole unit of vertical travel is enough to rule out a
        // click.
        if (std::abs(truncated(m_currentTouch.x - m_previousTouch.x)) > truncated(kSwipeThreshold)
            || truncated(m_currentTouch.y - m_previousTouch.y) != 0)
            m_moved = true;
    }
}

void CircleMenu::touchEnded(Touch* touch, Event*)
{
    if (!m_touches.isTracked(touch))
        return;
    RetainGuard alive(this);
    // Untracking may drop a reference to the touch, whose position is still needed below.
    RetainGuard touchAlive(touch);
    m_touches.untrack(touch);
    m_touching = false;
    if (m_moved) {
        // A faster ring is left to update, which slows it and then starts the ease.
        if (std::abs(truncated(m_speed)) < 1) {
            if (Node* front = frontItem()) {
                setTopNode(front);
                easeStop(front);
            }
        }
        return;
    }
    Array* children = getChildren();
    const int half = static_cast<int>(children->count()) / 2;
    m_sorted.assign(children->data().size(), nullptr);
    std::transform(children->begin(), children->end(), m_sorted.begin(),
        [](Ref* object) { return static_cast<Node*>(object); });
    // Sorted front to back, so where items overlap the nearest one gets the tap.
    insertionSort(m_sorted, [](const Node* a, const Node* b) { return sortOnDepth(b, a); });
    Point p = convertTouchToNodeSpace(touch);
    for (Node* child : m_sorted) {
        // Back-half items are behind the front ones: a tap there is not for them.
        if (child->getZOrder() < half)
            continue;
        if (!child->boundingBox().containsPoint(p))
            continue;
        if (m_clickHandler) {
            RetainGuard item(child);
            m_clickHandler.call(child->getTag(), scriptObject(child, "Node"));
        }
        break;
    }
}

void CircleMenu::touchCancelled(Touch* touch, Event*)
{
    if (!m_touches.untrack(touch))
        return;
    // The swipe ends where it is, without a click; the ring coasts and eases as after a
    // release.
    m_touching = false;
    m_moved = false;
}

void CircleMenu::onExit()
{
    // No end need arrive for this touch after leaving the scene; still marked as touching, the
    // ring would never ease. Hiding and disabling drop it for the same reason.
    dropTouch();
    Layer::onExit();
}

void CircleMenu::setVisible(bool visible)
{
    if (!visible)
        dropTouch();
    Layer::setVisible(visible);
}

void CircleMenu::setTouchEnabled(bool enabled)
{
    if (!enabled)
        dropTouch();
    Layer::setTouchEnabled(enabled);
}
