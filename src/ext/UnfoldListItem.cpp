#include "ext/UnfoldListItem.h"

#include "engine/base/Array.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Shaders.h"
#include "engine/touch/Touch.h"

#include <algorithm>

using namespace engine;

namespace {

// Writes a fully transparent pixel: with the sprite's blending the header's own quad
// leaves the frame as it was.
const char* const kTransparentFrag
    = "precision mediump float; varying vec2 v_texCoord; uniform sampler2D u_texture; "
      "void main() { gl_FragColor = vec4(0, 0, 0, 0); }";

} // namespace

UnfoldListItem::UnfoldListItem() = default;

// The header is destroyed only once nothing holds it, so it has no parent left to leave;
// its children go with the node's own destruction.
UnfoldListItem::~UnfoldListItem()
{
    if (m_program)
        m_program->release();
}

GLProgram* UnfoldListItem::transparentProgram()
{
    ShaderCache& cache = ShaderCache::getInstance();
    if (GLProgram* program = cache.programForKey(kTransparentProgramKey))
        return program;
    auto* program = new GLProgram();
    program->initWithSources(shaders::kPositionTextureColorVert, kTransparentFrag);
    program->addAttribute(GLProgram::kAttributeNamePosition, gl::kVertexAttribPosition);
    program->addAttribute(GLProgram::kAttributeNameTexCoord, gl::kVertexAttribTexCoords);
    program->link();
    program->updateUniforms();
    cache.addProgram(program, kTransparentProgramKey);
    program->release();
    return program;
}

bool UnfoldListItem::initAsHeader(bool loaded)
{
    if (!loaded)
        return false;
    m_program = transparentProgram();
    m_program->retain();
    setShaderProgram(m_program);
    setAnchorPoint(Point(0.5f, 1.f));
    return true;
}

UnfoldListItem* UnfoldListItem::create(const char* fileName)
{
    if (!fileName)
        return nullptr;
    auto* item = new UnfoldListItem();
    Sprite* face = nullptr;
    if (!item->initAsHeader(item->initWithFile(fileName)) || !(face = Sprite::create(fileName))) {
        delete item;
        return nullptr;
    }
    face->setAnchorPoint(Point(0.5f, 0.5f));
    const Size& size = item->getContentSize();
    face->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    item->addChild(face);
    item->autorelease();
    return item;
}

UnfoldListItem* UnfoldListItem::createWithSpriteFrameName(const char* frameName)
{
    if (!frameName)
        return nullptr;
    auto* item = new UnfoldListItem();
    Sprite* face = nullptr;
    if (!item->initAsHeader(item->initWithSpriteFrameName(frameName))
        || !(face = Sprite::createWithSpriteFrameName(frameName))) {
        delete item;
        return nullptr;
    }
    face->setAnchorPoint(Point(0.5f, 0.5f));
    const Size& size = item->getContentSize();
    face->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    item->addChild(face);
    item->autorelease();
    return item;
}

void UnfoldListItem::addSubItems(UnfoldListItem* sub, Point offset)
{
    if (!sub)
        return;
    // A header hung below itself (or below its own sub-item) would make a cycle.
    for (Node* n = this; n; n = n->getParent())
        if (n == sub)
            return;
    m_subItemOffset = offset;
    sub->retain();
    sub->removeFromParentAndCleanup(false);
    // Each sub-item hangs offset.y below the one before (the first below the header), so
    // that they stack the way getHeight measures them instead of covering one another.
    float top = -offset.y;
    for (Ref* child : *getChildren()) {
        auto* node = static_cast<Node*>(child);
        if (node->getTag() > kSubItemTagFloor)
            top = std::min(top, node->getPositionY() - node->boundingBox().size.height - offset.y);
    }
    sub->setAnchorPoint(Point(0.5f, 1.f));
    sub->setPosition(Point(getContentSize().width * 0.5f, top));
    addChild(sub, 0, kSubItemTag);
    sub->setVisible(m_expanded);
    sub->release();
}

void UnfoldListItem::expand(bool expanded)
{
    m_expanded = expanded;
    for (Ref* child : *getChildren()) {
        auto* node = static_cast<Node*>(child);
        if (node->getTag() > kSubItemTagFloor)
            node->setVisible(expanded);
    }
}

float UnfoldListItem::getHeight() const
{
    float height = boundingBox().size.height;
    if (!m_expanded)
        return height;
    for (Ref* child : *getChildren()) {
        auto* node = static_cast<Node*>(child);
        if (node->getTag() > kSubItemTagFloor)
            height += m_subItemOffset.y + node->boundingBox().size.height;
    }
    return height;
}

bool UnfoldListItem::touch(Node* node, Touch* touch)
{
    if (!m_touchable || !node || !touch)
        return false;
    Point at = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch->getLocation();
    if (!boundingBox().containsPoint(at))
        return false;
    expand(!m_expanded);
    return true;
}

void UnfoldListItem::draw()
{
    // Scripts may set another program on the header; its face must stay the only image.
    if (m_program && getShaderProgram() != m_program)
        setShaderProgram(m_program);
    Sprite::draw();
}
