#pragma once

#include "engine/renderer/Quad.h"
#include "engine/scene/NodeRGBA.h"

#include <string>

namespace engine {

class GLProgram;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A textured quad: a rectangle of a texture (possibly a rotated, trimmed sheet frame),
// tinted by its displayed colour and opacity. Drawn on its own with its program, or as
// one quad of a SpriteBatchNode's atlas. Retains its texture. Main thread only.
//
// The plain quad (getQuad) lists bottom-left, bottom-right, top-left, top-right; its
// positions are in the sprite's own space when drawn alone, and in the batch node's
// space once the batch has refreshed it.
class Sprite : public NodeRGBA {
public:
    static constexpr int kIndexNotInitialized = -1;

    static Sprite* create();
    // Null (the texture cache logs the file) when the image cannot be loaded.
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null (logged) when the cache has no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);

    Sprite();
    ~Sprite() override;

    bool init() override;
    virtual bool initWithFile(const std::string& fileName);
    virtual bool initWithFile(const std::string& fileName, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& frameName);

    // --- texture and frame ----------------------------------------------------------------
    virtual void setTexture(Texture2D* texture);
    // Virtual for labels, which render their texture when it is first asked for.
    virtual Texture2D* getTexture() const { return m_texture; }
    // Rect in points; the content size becomes the rect's size.
    void setTextureRect(const Rect& rect);
    // untrimmedSize is the content size; the rect sits centred in it, moved by the offset.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    // Shows the frame's texture rectangle, offset and original size.
    virtual void setDisplayFrame(SpriteFrame* frame);
    bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new auto-released frame describing what is shown now.
    SpriteFrame* displayFrame() const;
    // Offset of the texture rect's lower-left corner inside the content rectangle.
    const Point& getOffsetPosition() const { return m_offsetPosition; }

    // Mirror the texture; the content rectangle stays where it is.
    void setFlipX(bool flip);
    bool isFlipX() const { return m_flipX; }
    void setFlipY(bool flip);
    bool isFlipY() const { return m_flipY; }

    virtual void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    virtual const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    const Quad& getQuad() const { return m_quad; }

    // --- batch membership ---------------------------------------------------------------
    SpriteBatchNode* getBatchNode() const { return m_batchNode; }
    // Joins (or with null leaves) a batch: quad coordinates switch between own space and
    // batch space; leaving resets the atlas index.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { m_textureAtlas = atlas; }
    int getAtlasIndex() const { return m_atlasIndex; }
    void setAtlasIndex(int index) { m_atlasIndex = index; }
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    // Marks this sprite and every sprite below it.
    void setDirtyRecursively(bool dirty);

    // The batch refresh, called by the batch node for each child when it draws: when
    // dirty, recompute the plain quad in batch space (all zero when hidden), write it to
    // the atlas at the atlas index and clear the dirty flags; then refresh the children.
    virtual void updateTransform();
    // Subclasses that write their own quad into the atlas: the plain quad in batch space
    // (all zero when hidden) without touching the atlas or the flags.
    void computeBatchQuad();
    // Refreshes the sprite children (the second half of updateTransform).
    void updateChildTransforms();
    void clearDirtyFlags() { m_dirty = m_recursiveDirty = false; }
    // The node-to-batch transform updateTransform last used.
    const AffineTransform& getTransformToBatch() const { return m_transformToBatch; }

    // Stand-alone draw; a batched sprite is drawn by its batch node instead.
    void draw() override;
    // Draws one quad in the current model-view space with the sprite's texture, program
    // and blend function (subclasses that draw a quad of their own use it).
    void drawQuad(const Quad& quad);

    // --- node overrides that change the quad ---------------------------------------------
    void setPosition(const Point& position) override;
    using Node::setPosition;
    void setRotation(float degrees) override;
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setAnchorPoint(const Point& anchor) override;
    // The anchor in points follows the size, and with it the quad.
    void setContentSize(const Size& size) override;
    void ignoreAnchorPointForPosition(bool ignore) override;
    void setVisible(bool visible) override;

    // On (the default for premultiplied textures): colours are multiplied by the opacity.
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void reorderChild(Node* child, int zOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    // Recomputes the texture coordinates from the rect, rotation and flips.
    void updateTextureCoords();
    // Writes the displayed colour (times opacity when it modifies RGB) into the corners.
    void updateColor() override;
    // Own-space corner positions from the offset and the rect.
    void updateQuadPositions();
    void markDirty();
    void updateBlendFuncFromTexture();

    Quad m_quad;
    Texture2D* m_texture = nullptr;
    Rect m_rect;
    bool m_rectRotated = false;
    Point m_offsetPosition;
    // Frame offset before flipping, so flips can mirror it.
    Point m_unflippedOffsetPositionFromCenter;
    bool m_flipX = false;
    bool m_flipY = false;
    bool m_opacityModifyRGB = true;
    BlendFunc m_blendFunc;

    SpriteBatchNode* m_batchNode = nullptr;
    TextureAtlas* m_textureAtlas = nullptr;
    int m_atlasIndex = kIndexNotInitialized;
    bool m_dirty = false;
    bool m_recursiveDirty = false;
    bool m_hasChildren = false;
    bool m_shouldBeHidden = false; // hidden itself or below a hidden sprite in the batch
    AffineTransform m_transformToBatch;
};

} // namespace engine
