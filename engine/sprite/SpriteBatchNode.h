#pragma once

#include "engine/scene/Node.h"

#include <string>

namespace engine {

class GLProgram;
class Sprite;
class Texture2D;
class TextureAtlas;

// Draws all its sprite descendants in one call from one texture atlas. Children must be
// sprites of the batch's texture. Atlas indices follow the drawing order (children with
// negative z, then the sprite, then the rest, recursively) and are assigned as soon as a
// sprite is added. Drawing refreshes every child (Sprite::updateTransform, which
// subclasses may override to write their own quads) and then draws whatever the atlas
// holds. Main thread only.
class SpriteBatchNode : public Node {
public:
    static constexpr unsigned kDefaultCapacity = 29;

    // Null (the texture cache logs the file) when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileName, unsigned capacity = kDefaultCapacity);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, unsigned capacity = kDefaultCapacity);

    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;
    bool init() override;
    virtual bool initWithFile(const std::string& fileName, unsigned capacity);
    virtual bool initWithTexture(Texture2D* texture, unsigned capacity);

    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    Texture2D* getTexture() const;
    virtual void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    virtual const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    using Node::addChild;
    // Only sprites are accepted; anything else is logged and ignored.
    void addChild(Node* child, int zOrder, int tag) override;
    void reorderChild(Node* child, int zOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Reassigns atlas indices in drawing order; sprites that moved are marked dirty so the
    // next draw writes their quads at the new places.
    void reindexDescendants();

    // The sprites are drawn through the atlas, so children are not visited one by one.
    void visit() override;
    void draw() override;

private:
    TextureAtlas* m_textureAtlas = nullptr;
    BlendFunc m_blendFunc;
};

} // namespace engine
