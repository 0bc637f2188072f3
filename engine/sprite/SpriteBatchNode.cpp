/*
 * Keeps a tree of sprites and a single texture atlas in step, so that the tree can be drawn as one
 * run of quads. Adding, reordering and removing children update the sprites' atlas indices and the
 * atlas's quad total; drawing first lets the direct children refresh their quads, then passes the
 * atlas's quads on. Small batches go to QuadBatch and larger ones draw from the atlas itself. An
 * init method must have succeeded before children are added, because the indexing code uses the
 * atlas without checking for null.
 */
#include "engine/sprite/SpriteBatchNode.h"

#include "engine/base/Log.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"

#include <GLES2/gl2.h>

namespace engine {

namespace {

// Larger batches draw from their atlas's own buffer: copying and transforming their quads
// on the CPU would cost more than the draw call it saves.
constexpr unsigned kMergedQuadsLimit = 256;

// Visits the sprite subtree in drawing order.
template <class F> void forEachInDrawingOrder(Sprite* sprite, F& f)
{
    // Relies on the children being sorted by z: the first loop stops at the first child with z of
    // 0 or more, and the second carries on from the same i. Children with z -2, -1, 0 and 3 give
    // the order -2, -1, the sprite itself, 0, 3.
    Array* children = sprite->getChildren();
    unsigned i = 0, n = children->count();
    for (; i < n; ++i) {
        auto* child = static_cast<Sprite*>(children->objectAtIndex(i));
        if (child->getZOrder() >= 0)
            break;
        forEachInDrawingOrder(child, f);
    }
    f(sprite);
    for (; i < n; ++i)
        forEachInDrawingOrder(static_cast<Sprite*>(children->objectAtIndex(i)), f);
}

} // namespace

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileName, unsigned capacity)
{
    auto* batch = new SpriteBatchNode();
    if (batch->initWithFile(fileName, capacity)) {
        batch->autorelease();
        return batch;
    }
    // A batch that failed to initialise was never autoreleased, so it is deleted directly.
    delete batch;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned capacity)
{
    auto* batch = new SpriteBatchNode();
    if (batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode()
{
    // Children retained elsewhere outlive the batch; they must not point at it.
    for (Ref* child : *m_children)
        static_cast<Sprite*>(child)->setBatchNode(nullptr);
    if (m_textureAtlas)
        m_textureAtlas->release();
}

bool SpriteBatchNode::init()
{
    // A batch made without an image gets a 1x1 texture, so it still has an atlas to index into.
    // The local reference is dropped whether or not the setup succeeds.
    auto* texture = new Texture2D();
    bool ok = texture->initWithData(nullptr, Texture2D::PixelFormat::RGBA8888, 1, 1)
        && initWithTexture(texture, kDefaultCapacity);
    texture->release();
    return ok;
}

bool SpriteBatchNode::initWithFile(const std::string& fileName, unsigned capacity)
{
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    return texture && initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, unsigned capacity)
{
    if (!texture || !Node::init())
        return false;
    // The new atlas is complete before the old one is released, so when it cannot be built the
    // previous atlas and blend function stay in place.
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (m_textureAtlas)
        m_textureAtlas->release();
    m_textureAtlas = atlas;
    // Premultiplied colours already contain their alpha, so the source factor is one. Full red at
    // alpha 0.5 adds 0.5 either way: stored as 0.5 and multiplied by 1, or stored as 1.0 and
    // multiplied by 0.5.
    m_blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA }
                                                   : BlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
    setShaderProgram(ShaderCache::getInstance().programForKey(kShaderPositionTextureColor));
    return true;
}

Texture2D* SpriteBatchNode::getTexture() const
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    if (!child || child->getParent())
        return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be added");
        return;
    }
    // Compares GL texture names, not pointers, so two texture objects with the same name count as
    // equal. A mismatch is only logged; the sprite is still added.
    if (sprite->getTexture() && getTexture() && sprite->getTexture()->getName() != getTexture()->getName())
        log("SpriteBatchNode: the sprite's texture is not the batch's; it draws from the batch's");
    Node::addChild(child, zOrder, tag);
    sprite->setBatchNode(this);
    // The common case, a leaf landing last in the drawing order, needs no reindexing.
    if (m_children->lastObject() == child && sprite->getChildrenCount() == 0) {
        // Indices start at 0, so the old total is the next free one: with 5 quads the sprite gets
        // index 5 and the total becomes 6. A sprite that brings its own children needs several
        // indices and takes the other branch.
        unsigned index = m_textureAtlas->getTotalQuads();
        sprite->setAtlasIndex(static_cast<int>(index));
        m_textureAtlas->setTotalQuads(index + 1);
    } else {
        reindexDescendants();
    }
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    Node::reorderChild(child, zOrder);
    reindexDescendants();
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    // Only direct children are removed here; a sprite deeper in the tree has another parent and is
    // ignored.
    if (!sprite || sprite->getParent() != this)
        return;
    // Unlinked first, because removal from the parent may drop the last reference to the sprite.
    sprite->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    reindexDescendants();
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    for (Ref* child : *m_children)
        static_cast<Sprite*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    if (m_textureAtlas)
        m_textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reindexDescendants()
{
    int index = 0;
    // With A, B and C at 0, 1 and 2, removing A moves B to 0 and C to 1 and marks both dirty;
    // removing C instead leaves A and B untouched. Each descendant takes one index, visible or
    // not.
    auto assign = [&index](Sprite* sprite) {
        if (sprite->getAtlasIndex() != index) {
            sprite->setAtlasIndex(index);
            sprite->setDirty(true);
        }
        ++index;
    };
    for (Ref* child : *m_children)
        forEachInDrawingOrder(static_cast<Sprite*>(child), assign);
    m_textureAtlas->setTotalQuads(static_cast<unsigned>(index));
}

void SpriteBatchNode::visit()
{
    if (!m_visible)
        return;
    QuadBatch::Scope scope;
    MatrixStack& stack = MatrixStack::modelView();
    stack.push();
    // The node's transform must be on the stack before draw(), which reads the current matrix; the
    // pop keeps it from affecting later nodes.
    transform();
    draw();
    stack.pop();
}

void SpriteBatchNode::draw()
{
    if (!m_textureAtlas || m_textureAtlas->getTotalQuads() == 0)
        return;
    for (Ref* child : *m_children)
        static_cast<Sprite*>(child)->updateTransform();
    if (!m_shaderProgram)
        return;
    // Read after the children's update, since an override that writes its own quads may change the
    // total.
    const unsigned count = m_textureAtlas->getTotalQuads();
    Texture2D* texture = m_textureAtlas->getTexture();
    // A batch of exactly 256 quads still goes through QuadBatch; 257 take the path below.
    if (count <= kMergedQuadsLimit && texture) {
        QuadBatch::draw(m_shaderProgram, texture->getName(), m_blendFunc, MatrixStack::modelView().current(),
            m_textureAtlas->getQuads(), count);
        return;
    }
    GLProgram* program
        = ShaderCache::getInstance().programForQuads(m_shaderProgram, m_textureAtlas->getQuads(), count);
    // GL uniforms belong to the program in use, so it has to be bound before they are set.
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
}

} // namespace engine
