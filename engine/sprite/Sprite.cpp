/*
 * Keeps one textured, tinted quad in step with a sprite's texture, rectangle, flips, colour and
 * place in the tree. The init methods pass through the three-argument initWithTexture, after which
 * setTexture, setTextureRect and updateColor each refresh their own part of m_quad. A sprite
 * outside a batch holds own-space corners and draws itself through drawQuad. In a batch, moves and
 * size changes raise dirty flags instead, and updateTransform later computes batch-space corners
 * and writes them to the atlas, parents before children.
 */
#include "engine/sprite/Sprite.h"

#include "engine/base/Log.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <GLES2/gl2.h>

#include <utility>

namespace engine {

namespace {

template <class Init> Sprite* make(Init init)
{
    auto* sprite = new Sprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

} // namespace

Sprite* Sprite::create()
{
    return make([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& fileName)
{
    return make([&](Sprite* s) { return s->initWithFile(fileName); });
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect)
{
    return make([&](Sprite* s) { return s->initWithFile(fileName, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return make([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return make([&](Sprite* s) { return s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return make([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName)
{
    return make([&](Sprite* s) { return s->initWithSpriteFrameName(frameName); });
}

Sprite::Sprite() = default;

Sprite::~Sprite()
{
    if (m_texture)
        m_texture->release();
}

// Accepts having no texture, unlike the initWithTexture that takes a texture alone and needs its
// size. Such a sprite draws nothing until it is given one.
bool Sprite::init()
{
    return initWithTexture(nullptr, Rect());
}

bool Sprite::initWithFile(const std::string& fileName)
{
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture)
        return false;
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& fileName, const Rect& rect)
{
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    if (!texture)
        return false;
    return initWithTexture(texture, Rect(Point(), texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    if (!NodeRGBA::init())
        return false;
    // Batch, flip and offset state is reset before the quad is filled: with m_batchNode still set,
    // setTextureRect would mark the sprite dirty instead of writing own-space corners.
    m_batchNode = nullptr;
    m_textureAtlas = nullptr;
    m_atlasIndex = kIndexNotInitialized;
    m_dirty = m_recursiveDirty = false;
    m_flipX = m_flipY = false;
    m_offsetPosition = Point();
    m_unflippedOffsetPositionFromCenter = Point();
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    for (QuadVertex* v : { &m_quad.bl, &m_quad.br, &m_quad.tl, &m_quad.tr })
        *v = QuadVertex();
    setShaderProgram(ShaderCache::getInstance().programForKey(kShaderPositionTextureColor));
    setTexture(texture);
    // setTexture returns early when the texture is unchanged, as with null on a new sprite, so the
    // blend function and the corner colours reset above have to be set here.
    updateBlendFuncFromTexture();
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return false;
    // The upright rectangle set here is provisional; setDisplayFrame then applies the frame's
    // rotation, offset and original size.
    if (!initWithTexture(frame->getTexture(), frame->getRect()))
        return false;
    setDisplayFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance().spriteFrameByName(frameName);
    if (!frame) {
        log("Sprite: no sprite frame named %s", frameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

// --- texture, rect and frame ----------------------------------------------------------

void Sprite::setTexture(Texture2D* texture)
{
    // An unchanged texture keeps a blend function chosen through setBlendFunc; a different one
    // replaces it. Texture coordinates are not recomputed here, so after a switch to a texture of
    // another size setTextureRect has to follow, as it does in setDisplayFrame.
    if (texture == m_texture)
        return;
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    updateBlendFuncFromTexture();
}

void Sprite::updateBlendFuncFromTexture()
{
    // Premultiplied colours already contain their alpha, so their source factor is GL_ONE and
    // updateColor has to scale the tint by the opacity. Otherwise, or without a texture, blending
    // itself multiplies by alpha.
    if (!m_texture || !m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = BlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
        m_opacityModifyRGB = false;
    } else {
        m_blendFunc = BlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
        m_opacityModifyRGB = true;
    }
    updateColor();
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    m_rectRotated = rotated;
    setContentSize(untrimmedSize);
    m_rect = rect;
    updateTextureCoords();

    Point offset = m_unflippedOffsetPositionFromCenter;
    if (m_flipX)
        offset.x = -offset.x;
    if (m_flipY)
        offset.y = -offset.y;
    // Centres the rectangle in the content and adds the offset. A content width of 100, a
    // rectangle of 60 and an offset of 5 give 5 + 20 = 25, leaving 15 free on the right; flipped,
    // -5 + 20 = 15 puts that gap on the left.
    m_offsetPosition = Point(offset.x + (m_contentSize.width - m_rect.size.width) / 2.f,
        offset.y + (m_contentSize.height - m_rect.size.height) / 2.f);
    // Batched corners are in batch space and come from computeBatchQuad, so own-space values must
    // not overwrite them.
    if (m_batchNode)
        markDirty();
    else
        updateQuadPositions();
}

void Sprite::updateQuadPositions()
{
    float x1 = m_offsetPosition.x, y1 = m_offsetPosition.y;
    float x2 = x1 + m_rect.size.width, y2 = y1 + m_rect.size.height;
    m_quad.bl.x = x1, m_quad.bl.y = y1, m_quad.bl.z = 0.f;
    m_quad.br.x = x2, m_quad.br.y = y1, m_quad.br.z = 0.f;
    m_quad.tl.x = x1, m_quad.tl.y = y2, m_quad.tl.z = 0.f;
    m_quad.tr.x = x2, m_quad.tr.y = y2, m_quad.tr.z = 0.f;
}

void Sprite::updateTextureCoords()
{
    if (!m_texture)
        return;
    float s = contentScaleFactor();
    float texW = static_cast<float>(m_texture->getPixelsWide());
    float texH = static_cast<float>(m_texture->getPixelsHigh());
    float x = m_rect.origin.x * s, y = m_rect.origin.y * s;
    float w = m_rect.size.width * s, h = m_rect.size.height * s;
    // v grows with texture rows; for image files row 0 is the image's top edge, so the
    // rectangle's top (in sheet coordinates, y down) has the smaller v.
    struct UV {
        float u, v;
    };
    UV bl, br, tl, tr;
    if (m_rectRotated) {
        // Stored turned 90° clockwise: the sprite's left edge runs along the sheet's top.
        float left = x / texW, right = (x + h) / texW, top = y / texH, bottom = (y + w) / texH;
        // On the sheet the rectangle is h wide and w high. For (10, 20, 30, 40) at scale 1 in a
        // 100 by 100 texture, left is 0.1, right 0.5, top 0.2 and bottom 0.5, so the sprite's
        // bottom-left samples (0.1, 0.2) and its top-left (0.5, 0.2).
        bl = { left, top };
        br = { left, bottom };
        tl = { right, top };
        tr = { right, bottom };
    } else {
        float left = x / texW, right = (x + w) / texW, top = y / texH, bottom = (y + h) / texH;
        bl = { left, bottom };
        br = { right, bottom };
        tl = { left, top };
        tr = { right, top };
    }
    // Flips swap the sprite's own corners once rotation is resolved, so the same swaps serve
    // upright and rotated rectangles.
    if (m_flipX) {
        std::swap(bl, br);
        std::swap(tl, tr);
    }
    if (m_flipY) {
        std::swap(bl, tl);
        std::swap(br, tr);
    }
    m_quad.bl.u = bl.u, m_quad.bl.v = bl.v;
    m_quad.br.u = br.u, m_quad.br.v = br.v;
    m_quad.tl.u = tl.u, m_quad.tl.v = tl.v;
    m_quad.tr.u = tr.u, m_quad.tr.v = tr.v;
    if (m_batchNode)
        markDirty();
}

void Sprite::setDisplayFrame(SpriteFrame* frame)
{
    if (!frame)
        return;
    // The offset is stored first because setTextureRect reads it, and the texture is set before
    // coordinates are computed from its pixel size.
    m_unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != m_texture)
        setTexture(texture);
    m_rectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_rectRotated, frame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    // Flips and the original size are not compared, so they do not affect the answer.
    return frame && frame->getTexture() == m_texture && frame->getRect() == m_rect
        && frame->isRotated() == m_rectRotated && frame->getOffset() == m_unflippedOffsetPositionFromCenter;
}

SpriteFrame* Sprite::displayFrame() const
{
    // Through getTexture(): a label renders a pending text there.
    Texture2D* texture = getTexture();
    if (!texture)
        return nullptr;
    return SpriteFrame::createWithTexture(
        texture, m_rect, m_rectRotated, m_unflippedOffsetPositionFromCenter, m_contentSize);
}

void Sprite::setFlipX(bool flip)
{
    if (m_flipX == flip)
        return;
    m_flipX = flip;
    // A flip mirrors the trimmed rectangle's offset as well as the texture coordinates, and
    // setTextureRect redoes both.
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

void Sprite::setFlipY(bool flip)
{
    if (m_flipY == flip)
        return;
    m_flipY = flip;
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

// --- colour ------------------------------------------------------------------------------

void Sprite::updateColor()
{
    Color3B c = m_color.displayedColor;
    std::uint8_t a = m_color.displayedOpacity;
    Color4B color { c.r, c.g, c.b, a };
    if (m_opacityModifyRGB) {
        // The product is an int of at most 65025, so it cannot overflow. Red 200 at opacity 128
        // becomes 25600 / 255 = 100, rounded down; opacity 255 leaves the colour unchanged.
        color.r = static_cast<std::uint8_t>(c.r * a / 255);
        color.g = static_cast<std::uint8_t>(c.g * a / 255);
        color.b = static_cast<std::uint8_t>(c.b * a / 255);
    }
    m_quad.bl.color = m_quad.br.color = m_quad.tl.color = m_quad.tr.color = color;
    // A batched sprite only marks itself: the batch rewrites its quad when it draws, so a
    // subclass's own atlas quad is not overwritten in between.
    if (m_batchNode)
        markDirty();
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (m_opacityModifyRGB == modify)
        return;
    m_opacityModifyRGB = modify;
    updateColor();
}

// --- geometry overrides ------------------------------------------------------------------

void Sprite::markDirty()
{
    // m_recursiveDirty stands for a subtree that is marked already, so several changes between two
    // draws need not walk it again.
    if (!m_batchNode || m_recursiveDirty)
        return;
    setDirtyRecursively(true);
}

void Sprite::setDirtyRecursively(bool dirty)
{
    // The sprites below are marked too, since their batch-space corners include this sprite's
    // transform.
    m_dirty = m_recursiveDirty = dirty;
    if (!m_hasChildren)
        return;
    for (Ref* child : *m_children)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(dirty);
}

// This and the setters below store the value in the base class, then mark the quad, because a
// batched quad holds transformed corners. For a sprite drawn alone markDirty does nothing: the
// model-view matrix carries its transform.
void Sprite::setPosition(const Point& position)
{
    NodeRGBA::setPosition(position);
    markDirty();
}

void Sprite::setRotation(float degrees)
{
    NodeRGBA::setRotation(degrees);
    markDirty();
}

void Sprite::setScale(float scale)
{
    NodeRGBA::setScale(scale);
    markDirty();
}

void Sprite::setScaleX(float scaleX)
{
    NodeRGBA::setScaleX(scaleX);
    markDirty();
}

void Sprite::setScaleY(float scaleY)
{
    NodeRGBA::setScaleY(scaleY);
    markDirty();
}

void Sprite::setAnchorPoint(const Point& anchor)
{
    NodeRGBA::setAnchorPoint(anchor);
    markDirty();
}

void Sprite::setContentSize(const Size& size)
{
    NodeRGBA::setContentSize(size);
    markDirty();
}

void Sprite::ignoreAnchorPointForPosition(bool ignore)
{
    NodeRGBA::ignoreAnchorPointForPosition(ignore);
    markDirty();
}

// A hidden sprite keeps its quad in the batch's atlas, so the quad has to be rewritten before it
// disappears.
void Sprite::setVisible(bool visible)
{
    NodeRGBA::setVisible(visible);
    markDirty();
}

// --- children ------------------------------------------------------------------------------

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (!child || child->getParent())
        return;
    if (m_batchNode && !dynamic_cast<Sprite*>(child)) {
        log("Sprite: only sprites can be children of a batched sprite");
        return;
    }
    NodeRGBA::addChild(child, zOrder, tag);
    m_hasChildren = true;
    if (m_batchNode) {
        // The child joins before the reindexing and brings its own sprites along through
        // setBatchNode's recursion. The cast holds because other nodes were refused above.
        static_cast<Sprite*>(child)->setBatchNode(m_batchNode);
        m_batchNode->reindexDescendants();
    }
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    NodeRGBA::reorderChild(child, zOrder);
    if (m_batchNode)
        m_batchNode->reindexDescendants();
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    // The child leaves the batch before the base call, which may drop the last reference to it.
    // The parent test keeps a sprite that sits elsewhere in the tree from losing its batch.
    if (m_batchNode)
        if (auto* sprite = dynamic_cast<Sprite*>(child); sprite && sprite->getParent() == this)
            sprite->setBatchNode(nullptr);
    NodeRGBA::removeChild(child, cleanup);
    m_hasChildren = getChildrenCount() > 0;
    if (m_batchNode)
        m_batchNode->reindexDescendants();
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // Done while the list still holds the children; after the base call they could not be reached
    // through it.
    if (m_batchNode)
        for (Ref* child : *m_children)
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                sprite->setBatchNode(nullptr);
    NodeRGBA::removeAllChildrenWithCleanup(cleanup);
    m_hasChildren = false;
    if (m_batchNode)
        m_batchNode->reindexDescendants();
}

// --- batch ----------------------------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    m_batchNode = batchNode;
    if (!batchNode) {
        m_atlasIndex = kIndexNotInitialized;
        m_textureAtlas = nullptr;
        m_dirty = m_recursiveDirty = false;
        m_shouldBeHidden = false;
        // The quad may hold batch-space corners, so own-space ones are restored for stand-alone
        // drawing.
        updateQuadPositions();
    } else {
        m_transformToBatch = AffineTransform::identity();
        m_textureAtlas = batchNode->getTextureAtlas();
        m_dirty = m_recursiveDirty = true;
    }
    if (m_hasChildren)
        for (Ref* child : *m_children)
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                sprite->setBatchNode(batchNode);
}

void Sprite::computeBatchQuad()
{
    // Null when the sprite sits directly under the batch node; its own transform then leads
    // straight to batch space.
    auto* parentSprite = m_parent != m_batchNode ? dynamic_cast<Sprite*>(m_parent) : nullptr;
    if (!m_visible || (parentSprite && parentSprite->m_shouldBeHidden)) {
        // Four corners at one point cover no area, so the atlas entry stays but shows nothing.
        // m_shouldBeHidden passes this on to child sprites, which check it on their parent.
        for (QuadVertex* v : { &m_quad.bl, &m_quad.br, &m_quad.tl, &m_quad.tr })
            v->x = v->y = v->z = 0.f;
        m_shouldBeHidden = true;
        return;
    }
    m_shouldBeHidden = false;
    // Needs the parent's transform to be up to date, hence the parent-first order in
    // updateTransform. If the parent's transform moves by (100, 50) and this sprite's by (10, 5),
    // its own point (0, 0) lands at (110, 55).
    m_transformToBatch = parentSprite ? parentSprite->m_transformToBatch.concat(nodeToParentTransform())
                                      : nodeToParentTransform();
    float x1 = m_offsetPosition.x, y1 = m_offsetPosition.y;
    float x2 = x1 + m_rect.size.width, y2 = y1 + m_rect.size.height;
    const AffineTransform& t = m_transformToBatch;
    Point bl = t.apply({ x1, y1 }), br = t.apply({ x2, y1 }), tl = t.apply({ x1, y2 }),
          tr = t.apply({ x2, y2 });
    m_quad.bl.x = bl.x, m_quad.bl.y = bl.y, m_quad.bl.z = 0.f;
    m_quad.br.x = br.x, m_quad.br.y = br.y, m_quad.br.z = 0.f;
    m_quad.tl.x = tl.x, m_quad.tl.y = tl.y, m_quad.tl.z = 0.f;
    m_quad.tr.x = tr.x, m_quad.tr.y = tr.y, m_quad.tr.z = 0.f;
}

void Sprite::updateChildTransforms()
{
    if (!m_hasChildren)
        return;
    for (Ref* child : *m_children)
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->updateTransform();
}

void Sprite::updateTransform()
{
    if (m_dirty) {
        computeBatchQuad();
        // kIndexNotInitialized is -1, which would turn into a huge unsigned index, so a sprite
        // without an atlas index is not written.
        if (m_textureAtlas && m_atlasIndex >= 0)
            m_textureAtlas->updateQuad(m_quad, static_cast<unsigned>(m_atlasIndex));
        clearDirtyFlags();
    }
    // Runs for a clean sprite too, as a child can be dirty on its own.
    updateChildTransforms();
}

// --- drawing ---------------------------------------------------------------------------------

void Sprite::draw()
{
    if (m_batchNode) {
        log("Sprite: a batched sprite is drawn by its batch node");
        return;
    }
    drawQuad(m_quad);
}

void Sprite::drawQuad(const Quad& quad)
{
    if (!m_texture)
        return;
    GLProgram* program = m_shaderProgram
        ? m_shaderProgram
        : ShaderCache::getInstance().programForKey(kShaderPositionTextureColor);
    if (!program)
        return;
    // The current model-view matrix places the quad, so its corners have to be in the sprite's own
    // space.
    QuadBatch::draw(program, m_texture->getName(), m_blendFunc, MatrixStack::modelView().current(), &quad, 1);
}

} // namespace engine
