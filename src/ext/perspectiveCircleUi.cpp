#include "ext/perspectiveCircleUi.h"

#include "ext/perspectiveNode.h"

#include "engine/actions/MoveTo.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/touch/Touch.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr double kTwoPi = 6.2831853;
constexpr float kDegreesToRadians = 0.0174532925f;
constexpr float kSnapDuration = 0.2f;
// Tag of the carousel's slides on its items, so that a new placement replaces the slide
// still running instead of fighting it.
constexpr int kSnapActionTag = 0x5e7c;

[[maybe_unused]] const bool s_named = [] {
    LuaObjectRegistry::nameType<perspectiveCircleUi>("perspectiveCircleUi");
    return true;
}();

bool isShown(const Node* node)
{
    for (; node; node = node->getParent())
        if (!node->isVisible())
            return false;
    return true;
}

// y truncated toward zero; the item heights stay within the content size.
int depthOf(float y)
{
    if (!(std::fabs(y) < 2147483520.f))
        return 0;
    return static_cast<int>(y);
}

} // namespace

perspectiveCircleUi* perspectiveCircleUi::create(const Size& size)
{
    auto* carousel = new perspectiveCircleUi();
    if (!carousel->init(size)) {
        delete carousel;
        return nullptr;
    }
    carousel->autorelease();
    return carousel;
}

perspectiveCircleUi::~perspectiveCircleUi()
{
    for (Node* item : m_items)
        item->release();
}

bool perspectiveCircleUi::init(const Size& size)
{
    if (!Layer::init())
        return false;
    setContentSize(size);
    m_radius = size.width * 0.5f;
    // A width of 0 leaves a flat ring instead of dividing by zero.
    m_ratio = size.width != 0.f ? size.height / size.width : 0.f;
    setAnchorPoint(Point(0.5f, 0.5f));
    ignoreAnchorPointForPosition(false);
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
    return true;
}

Node* perspectiveCircleUi::getItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

void perspectiveCircleUi::updateStep()
{
    m_step = m_items.empty() ? 0.0 : kTwoPi / static_cast<double>(m_items.size());
}

void perspectiveCircleUi::addPersNode(Node* node)
{
    if (!node || node == this || std::find(m_items.begin(), m_items.end(), node) != m_items.end())
        return;
    if (node->getParent() && node->getParent() != this)
        return; // it belongs elsewhere; it could never be placed here
    node->retain();
    m_items.push_back(node);
    updateStep();
    if (!node->getParent())
        addChild(node);
}

void perspectiveCircleUi::dropStrayItems()
{
    auto stray = [this](Node* item) { return item->getParent() != this; };
    if (std::none_of(m_items.begin(), m_items.end(), stray))
        return;
    std::vector<Node*> kept;
    kept.reserve(m_items.size());
    for (Node* item : m_items) {
        if (stray(item))
            item->release();
        else
            kept.push_back(item);
    }
    m_items.swap(kept);
    updateStep();
}

void perspectiveCircleUi::setAngle(float degrees)
{
    if (!std::isfinite(degrees))
        degrees = 0.f;
    while (degrees > 360.f)
        degrees -= 360.f;
    while (degrees < -360.f)
        degrees += 360.f;
    m_angleOffset = degrees * kDegreesToRadians;
}

void perspectiveCircleUi::setVPoint(const Point& point)
{
    setVanishingPoint(point);
}

void perspectiveCircleUi::setCurrentShow(int n)
{
    const int count = static_cast<int>(m_items.size());
    m_current = std::clamp(n, 0, count);
    showCard(true);
}

void perspectiveCircleUi::showCard(bool animate)
{
    dropStrayItems();
    const int count = static_cast<int>(m_items.size());
    const double arc = m_step * m_radius;
    if (m_dragOffset > arc) {
        m_dragOffset = 0.f;
        ++m_current;
    } else if (m_dragOffset < -arc) {
        m_dragOffset = 0.f;
        --m_current;
    }
    if (m_current >= count)
        m_current = 0;
    else if (m_current < 0)
        m_current = count - 1;

    const Size& size = getContentSize();
    const double cx = size.width * 0.5;
    const double cy = size.height * 0.5;
    // Radius 0 (content width 0): the drag turns nothing.
    const double turn = m_radius != 0.f ? static_cast<double>(m_dragOffset) / m_radius : 0.0;
    for (int i = 0; i < count; ++i) {
        Node* item = m_items[static_cast<std::size_t>(i)];
        double theta = static_cast<double>(i - m_current) * m_step + (m_reverse ? turn : -turn);
        theta += m_angleOffset;
        if (theta < -kTwoPi)
            theta += kTwoPi;
        if (theta > kTwoPi)
            theta -= kTwoPi;
        // Rounded to float before the z-order is taken, so that the top of the ellipse
        // (sin of a step a hair off pi/2) gets its full height.
        const Point target(static_cast<float>(cx - std::cos(theta) * m_radius),
            static_cast<float>(std::sin(theta) * m_radius * m_ratio + cy));
        // Higher up the ellipse, higher z-order.
        reorderChild(item, depthOf(target.y));
        item->stopActionByTag(kSnapActionTag);
        if (animate) {
            Action* slide = MoveTo::create(kSnapDuration, target);
            slide->setTag(kSnapActionTag);
            item->runAction(slide);
        } else {
            item->setPosition(target);
        }
    }
}

void perspectiveCircleUi::onEnter()
{
    Layer::onEnter();
    showCard(false);
}

void perspectiveCircleUi::onExit()
{
    resetGesture();
    Layer::onExit();
}

void perspectiveCircleUi::setVisible(bool visible)
{
    if (!visible)
        resetGesture();
    Layer::setVisible(visible);
}

void perspectiveCircleUi::setTouchEnabled(bool enabled)
{
    if (!enabled)
        resetGesture();
    Layer::setTouchEnabled(enabled);
}

void perspectiveCircleUi::resetGesture()
{
    m_tracking = false;
    m_moved = false;
    m_dragOffset = 0.f;
}

bool perspectiveCircleUi::touchBegan(Touch* touch, Event*)
{
    if (m_touchSize.width <= 0.f || m_touchSize.height <= 0.f || !isShown(this))
        return false;
    const Point origin = convertToWorldSpace(Point(0.f, 0.f));
    if (!Rect(origin, m_touchSize).containsPoint(touch->getLocation()))
        return false;
    m_moved = false;
    m_tracking = true;
    return true;
}

void perspectiveCircleUi::touchMoved(Touch* touch, Event*)
{
    if (!m_tracking)
        return;
    const float dx = touch->getPreviousLocation().x - touch->getLocation().x;
    m_moved = true;
    m_dragOffset += dx;
    showCard(false);
    sendMove(-1);
}

void perspectiveCircleUi::touchEnded(Touch* touch, Event*)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    if (m_moved) {
        const double threshold = m_step * m_radius * 0.125;
        if (m_dragOffset > threshold)
            ++m_current;
        else if (m_dragOffset < -threshold)
            --m_current;
        m_dragOffset = 0.f;
        showCard(true);
        sendMove(m_current);
        return;
    }
    RetainGuard alive(this); // the observer or the click handler may remove the carousel
    if (m_observer)
        m_observer->onTap(this);
    tapAt(touch->getLocation());
}

void perspectiveCircleUi::touchCancelled(Touch*, Event*)
{
    // The gesture is abandoned: the ring goes back to the front item instead of staying
    // turned by a drag that will never be released.
    const bool wasDragged = m_tracking && m_moved;
    resetGesture();
    if (wasDragged)
        showCard(true);
}

void perspectiveCircleUi::sendMove(int value)
{
    if (!m_moveHandler)
        return;
    RetainGuard alive(this);
    m_moveHandler.call(value);
}

void perspectiveCircleUi::tapAt(const Point& world)
{
    for (Ref* child : *getChildren()) {
        // Only perspective nodes are cards; anything else the script added is no target.
        auto* card = dynamic_cast<perspectiveNode*>(child);
        Node* content = card ? card->getContent() : nullptr;
        if (!content)
            continue;
        // Where the content is drawn: scaled by the perspective, mirrored images included.
        const Rect drawn = card->nodeToWorldTransform().applyToRect(content->boundingBox());
        if (drawn.containsPoint(world)) {
            if (m_clickHandler)
                m_clickHandler.call(card->getTag());
            return;
        }
    }
}
