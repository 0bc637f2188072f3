#include "vuRori/vuRoriSprite.h"

#include "vuRori/vuRoriNode.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <typeinfo>

using namespace engine;

namespace {

std::uint8_t clampChannel(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Multiply in 8.8 fixed point; the product keeps only its low eight bits, as the format's
// players always did (512 on 200 gives 144, not 255).
int multiplyChannel(int channel, int term)
{
    float product = static_cast<float>(channel) * (static_cast<float>(term) * 0.00390625f);
    return static_cast<int>(static_cast<unsigned>(static_cast<long long>(product)) & 0xFFu);
}

QuadVertex* vertices(Quad& quad)
{
    return &quad.bl;
}

} // namespace

vuRoriSprite* vuRoriSprite::createWithFrame(const char* frameName, Size stageSize)
{
    if (!frameName)
        return nullptr;
    return createWithSpriteFrame(
        SpriteFrameCache::getInstance().spriteFrameByName(frameName), frameName, stageSize);
}

vuRoriSprite* vuRoriSprite::createWithSpriteFrame(
    SpriteFrame* frame, const std::string& frameName, Size stageSize)
{
    if (!frame)
        return nullptr;
    auto* sprite = new vuRoriSprite();
    if (!sprite->initWithSpriteFrame(frame)) {
        delete sprite;
        return nullptr;
    }
    sprite->m_stageSize = stageSize;
    sprite->m_frameName = frameName;
    sprite->autorelease();
    return sprite;
}

vuRoriSprite* vuRoriSprite::createWithTexture(Texture2D* texture, const Rect& rect, Size stageSize)
{
    auto* sprite = new vuRoriSprite();
    if (!texture || !sprite->initWithTexture(texture, rect)) {
        delete sprite;
        return nullptr;
    }
    sprite->m_stageSize = stageSize;
    sprite->autorelease();
    return sprite;
}

void vuRoriSprite::setPositionFromMatrix()
{
    setPosition(Point(m_matrix.tx, m_matrix.ty));
}

void vuRoriSprite::setMatrix(const animMATRIX& matrix)
{
    float scale = Director::getInstance()->getContentScaleFactor();
    m_matrix = matrix;
    m_matrix.tx = matrix.tx / scale;
    m_matrix.ty = m_stageSize.height - matrix.ty / scale;
    if (m_flipX) {
        m_matrix.tx = m_stageSize.width - m_matrix.tx;
        m_matrix.a = -m_matrix.a;
        m_matrix.c = -m_matrix.c;
    }
    if (m_flipY) {
        m_matrix.ty = m_stageSize.height - m_matrix.ty;
        m_matrix.d = -m_matrix.d;
        m_matrix.b = -m_matrix.b;
    }
    setPositionFromMatrix();
    m_matrixDirty = true;
    m_hasMatrix = true;
}

void vuRoriSprite::setFlipX(bool flip)
{
    if (flip == m_flipX)
        return;
    m_matrix.tx = m_stageSize.width - m_matrix.tx;
    m_matrix.a = -m_matrix.a;
    m_matrix.c = -m_matrix.c;
    m_flipX = flip;
    setPositionFromMatrix();
    m_matrixDirty = true;
}

void vuRoriSprite::setFlipY(bool flip)
{
    if (flip == m_flipY)
        return;
    m_matrix.ty = m_stageSize.height - m_matrix.ty;
    m_matrix.d = -m_matrix.d;
    m_matrix.b = -m_matrix.b;
    m_flipY = flip;
    setPositionFromMatrix();
    m_matrixDirty = true;
}

void vuRoriSprite::setColorForm(const animCOLORFORM& form)
{
    m_colorForm = form;
    m_colorDirty = true;
    m_hasColorTransform = true;
    updateAnimColor();
    // Left dirty on purpose: the next matrix update copies the plain colours back.
    m_colorDirty = true;
    if (getBatchNode()) {
        if (getAtlasIndex() == kIndexNotInitialized)
            setDirty(true);
        else if (getTextureAtlas())
            getTextureAtlas()->updateQuad(m_animQuad, static_cast<unsigned>(getAtlasIndex()));
    }
}

void vuRoriSprite::asSameAs(vuRoriSprite* other)
{
    if (!other)
        return;
    if (other->m_hasMatrix) {
        m_matrix = other->m_matrix;
        m_matrixDirty = true;
        m_hasMatrix = true;
        setPositionFromMatrix();
    }
    if (other->m_hasColorTransform)
        setColorForm(other->m_colorForm);
    m_flipX = other->m_flipX;
    m_flipY = other->m_flipY;
}

bool vuRoriSprite::canTakeNextImage(const GLProgram* freshProgram) const
{
    return m_hasMatrix && m_luaId == 0 && getReferenceCount() == 1 && typeid(*this) == typeid(vuRoriSprite)
        && getChildrenCount() == 0 && getNumberOfRunningActions() == 0 && isVisible() && getScaleX() == 1.f
        && getScaleY() == 1.f && getRotation() == 0.f && getAnchorPoint() == Point(0.5f, 0.5f)
        && !isIgnoreAnchorPointForPosition() && !isFlipX() && !isFlipY() && !getUserData() && !getUserObject()
        && getShaderProgram() == freshProgram;
}

void vuRoriSprite::takeNextImage(
    SpriteFrame* frame, const std::string& frameName, Size stageSize, const Color3B& color)
{
    // A fresh sprite's colour, opacity and blend function: the node's tint, full opacity,
    // and the texture's own blending (the node's setBlendFunc only reaches sprites it
    // already has). Each setter rewrites the quad colours, so only what differs is set.
    setDisplayFrame(frame);
    const bool premultiplied = getTexture() && getTexture()->hasPremultipliedAlpha();
    const BlendFunc textureBlend = premultiplied ? BlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA }
                                                 : BlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
    if (!(getBlendFunc() == textureBlend) || isOpacityModifyRGB() != premultiplied)
        updateBlendFuncFromTexture();
    if (!(getColor() == color))
        setColor(color);
    if (getOpacity() != 255)
        setOpacity(255);
    m_stageSize = stageSize;
    m_frameName = frameName;
    // asSameAs(this): the matrix (already flip-adjusted), the colour transform and the
    // flips stay; only their derived state is refreshed.
    m_matrixDirty = true;
    setPositionFromMatrix();
    m_colorDirty = m_hasColorTransform;
    setDirty(true);
}

animMATRIX vuRoriSprite::nodeMatrix(Size* parentSize) const
{
    animMATRIX identity;
    identity.a = identity.d = 1.f;
    // Every sprite asks on every matrix update: the exact class is the common answer.
    Node* parent = getParent();
    auto* node = parent && typeid(*parent) == typeid(vuRoriNode) ? static_cast<vuRoriNode*>(parent)
                                                                 : dynamic_cast<vuRoriNode*>(parent);
    if (!node) {
        *parentSize = getParent() ? getParent()->getContentSize() : m_stageSize;
        return identity;
    }
    *parentSize = node->getContentSize();
    return node->getMatrix();
}

Quad vuRoriSprite::plainQuadInParent() const
{
    Quad quad = getQuad();
    if (getBatchNode())
        return quad; // already in batch (= parent) space
    AffineTransform toParent = nodeToParentTransform();
    for (QuadVertex* v = &quad.bl; v <= &quad.tr; ++v) {
        Point p = toParent.apply(Point(v->x, v->y));
        v->x = p.x;
        v->y = p.y;
    }
    return quad;
}

void vuRoriSprite::updateAnimMatrix()
{
    if (!m_matrixDirty)
        return;
    m_animQuad = plainQuadInParent();
    m_colorDirty = m_hasColorTransform;
    Size parentSize;
    animMATRIX n = nodeMatrix(&parentSize);
    float hw = parentSize.width / 2.f;
    float hh = parentSize.height / 2.f;
    // A sprite placed without a matrix keeps its own geometry (an identity matrix about
    // its position); the node matrix still applies.
    float a = m_hasMatrix ? m_matrix.a : 1.f;
    float b = m_hasMatrix ? m_matrix.b : 0.f;
    float c = m_hasMatrix ? m_matrix.c : 0.f;
    float d = m_hasMatrix ? m_matrix.d : 1.f;
    float tx = m_hasMatrix ? m_matrix.tx : getPosition().x;
    float ty = m_hasMatrix ? m_matrix.ty : getPosition().y;
    for (QuadVertex* v = vertices(m_animQuad); v <= &m_animQuad.tr; ++v) {
        float dx = v->x - tx;
        float dy = v->y - ty;
        float u = dx * a + dy * c + tx - hw;
        float w = dx * b + dy * d + ty - hh;
        v->x = u * n.a + w * n.c + n.tx + hw;
        v->y = u * n.b + w * n.d + n.ty + hh;
    }
    m_matrixDirty = false;
}

void vuRoriSprite::updateAnimColor()
{
    if (!m_colorDirty)
        return;
    // The sprite's own colour and opacity, not what it inherits from its parents.
    int r = getColor().r, g = getColor().g, b = getColor().b, a = getOpacity();
    if (m_colorForm.hasMult) {
        r = multiplyChannel(r, m_colorForm.multR);
        g = multiplyChannel(g, m_colorForm.multG);
        b = multiplyChannel(b, m_colorForm.multB);
        a = multiplyChannel(a, m_colorForm.multA);
    }
    if (m_colorForm.hasAdd) {
        r = clampChannel(r + m_colorForm.addR);
        g = clampChannel(g + m_colorForm.addG);
        b = clampChannel(b + m_colorForm.addB);
        a = clampChannel(a + m_colorForm.addA);
    }
    Color4B color { static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
        static_cast<std::uint8_t>(a) };
    for (QuadVertex* v = vertices(m_animQuad); v <= &m_animQuad.tr; ++v)
        v->color = color;
    m_colorDirty = false;
}

void vuRoriSprite::updateColor()
{
    Sprite::updateColor();
    // The anim quad starts from the plain colours again at its next update.
    m_matrixDirty = true;
}

void vuRoriSprite::updateTransform()
{
    if (isDirty()) {
        computeBatchQuad();
        // The plain quad moved, so the anim quad derived from it must follow.
        m_matrixDirty = true;
        updateAnimMatrix();
        updateAnimColor();
        if (getTextureAtlas() && getAtlasIndex() >= 0)
            getTextureAtlas()->updateQuad(m_animQuad, static_cast<unsigned>(getAtlasIndex()));
        clearDirtyFlags();
    } else if (m_matrixDirty || m_colorDirty) {
        updateAnimMatrix();
        updateAnimColor();
        if (getTextureAtlas() && getAtlasIndex() >= 0)
            getTextureAtlas()->updateQuad(m_animQuad, static_cast<unsigned>(getAtlasIndex()));
    }
    updateChildTransforms();
}

void vuRoriSprite::draw()
{
    if (getBatchNode()) {
        log("vuRoriSprite: a batched sprite is drawn by its batch node, not by itself");
        return;
    }
    if (!getTexture())
        return;
    // The plain quad may have changed since the last frame (position, colour, frame).
    m_matrixDirty = true;
    updateAnimMatrix();
    updateAnimColor();
    // The anim quad is in the parent's space while the current matrix includes this
    // sprite's own transform: bring the vertices back into local space.
    Quad local = m_animQuad;
    AffineTransform toLocal = nodeToParentTransform().inverse();
    for (QuadVertex* v = &local.bl; v <= &local.tr; ++v) {
        Point p = toLocal.apply(Point(v->x, v->y));
        v->x = p.x;
        v->y = p.y;
    }
    drawQuad(local);
}
