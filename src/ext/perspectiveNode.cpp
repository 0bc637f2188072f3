/*
 * Scales nodes by their height relative to one vanishing point shared by the whole program, to
 * suggest depth. The factories go through make and initWithContent, which wrap a sprite or an
 * animation as the node's content. From then on setPosition and setScale multiply the perspective
 * factor by the node's own base scale, and setPosition finally reports the result to the script's
 * move handler.
 */
#include "ext/perspectiveNode.h"

#include "vuRori/vuRoriNode.h"

#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/sprite/Sprite.h"

using namespace engine;

// Changing this rescales no node by itself; a node picks up the new point at its next setPosition
// or setScale.
Point iVanishingPoint;

namespace {

[[maybe_unused]] const bool s_named = [] {
    LuaObjectRegistry::nameType<perspectiveNode>("perspectiveNode");
    return true;
}();

} // namespace

void setVanishingPoint(const Point& point)
{
    iVanishingPoint = point;
}

Point getVanishingPoint()
{
    return iVanishingPoint;
}

float perspectiveFactor(float y)
{
    // A height of 0 would divide by zero, so it turns the perspective off.
    if (iVanishingPoint.y == 0.f)
        return 1.f;
    // 1 at y 0, 0 at the vanishing point and negative beyond it: with height 400, y 100 gives
    // 0.75.
    return (iVanishingPoint.y - y) / iVanishingPoint.y;
}

Point moduVanishPoint(const Point& point)
{
    const float k = perspectiveFactor(point.y);
    return Point(iVanishingPoint.x + (point.x - iVanishingPoint.x) * k, point.y);
}

Point reverseModuVanishPoint(const Point& point)
{
    const float k = perspectiveFactor(point.y);
    // At the vanishing point's height every x has collapsed onto one, so there is nothing to undo.
    if (k == 0.f)
        return point;
    return Point(iVanishingPoint.x + (point.x - iVanishingPoint.x) / k, point.y);
}

perspectiveNode* perspectiveNode::create(const char* imageFile)
{
    return make(Form::Image, imageFile, 0, nullptr);
}

perspectiveNode* perspectiveNode::create(const char* animationFile, int id, const char* sheetFile)
{
    return make(Form::Animation, animationFile, id, sheetFile);
}

perspectiveNode* perspectiveNode::createWithSpriteFrameName(const char* frameName)
{
    return make(Form::Frame, frameName, 0, nullptr);
}

perspectiveNode* perspectiveNode::make(Form form, const char* name, int id, const char* sheetFile)
{
    auto* node = new perspectiveNode();
    if (!node->initWithContent(form, name, id, sheetFile)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool perspectiveNode::initWithContent(Form form, const char* name, int id, const char* sheetFile)
{
    if (!SortNode::init())
        return false;
    Node* content = nullptr;
    vuRoriNode* animation = nullptr;
    switch (form) {
    case Form::Image:
        content = name ? Sprite::create(name) : nullptr;
        break;
    case Form::Frame:
        content = name ? Sprite::createWithSpriteFrameName(name) : nullptr;
        break;
    case Form::Animation:
        content = animation = vuRoriNode::create(name, id, sheetFile);
        break;
    }
    if (!content)
        return false;
    if (animation) {
        adoptAnimation(animation, name, sheetFile);
    } else {
        content->setAnchorPoint(Point(0.f, 0.f));
        content->setPosition(Point(0.f, 0.f));
        // Images are mirrored top to bottom, as the game's card art expects.
        content->setScaleY(-1.f);
        setContentSize(content->getContentSize());
    }
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));
    addChild(content);
    m_content = content;
    m_baseScale = 1.0f;
    return true;
}

void perspectiveNode::applyScale()
{
    Layer::setScale(perspectiveFactor(getPositionY()) * m_baseScale);
}

void perspectiveNode::setScale(float scale)
{
    m_baseScale = scale;
    applyScale();
}

void perspectiveNode::setPosition(const Point& position)
{
    RetainGuard alive(this); // the position and move handlers may remove the node
    SortNode::setPosition(position);
    // Layer's setScale is called directly, since this class's own would store the product as the
    // base scale and apply the perspective again with each move.
    Layer::setScale(perspectiveFactor(position.y) * m_baseScale);
    // Position and scale are already updated here, so they change without a handler too, and a
    // handler runs after both.
    if (!m_moveHandler || !m_content)
        return;
    // The content as what it is: a sprite, or (animation form) the playback node, which is
    // no sprite and must not reach the script typed as one.
    if (auto* animation = dynamic_cast<vuRoriNode*>(m_content))
        m_moveHandler.call(getAppliedScale(), scriptObject(animation, "vuRoriNode"));
    else
        m_moveHandler.call(getAppliedScale(), scriptObject(static_cast<Sprite*>(m_content), "Sprite"));
}
