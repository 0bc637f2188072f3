#pragma once

#include "engine/scene/NodeRGBA.h"

#include <string>

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Sprite;
class Texture2D;

// A nine-slice image: the content size stretches the centre slice, the corners keep their
// size and the edges stretch along one axis. Cap insets are the centre slice's rectangle
// in the image's own points (x from the left, y from the top); a zero rectangle means the
// middle third on each axis. When the content is smaller than the two borders together,
// the borders shrink to fit. The nine slices draw in one batch; an image of one colour,
// whose slices would all show that colour, draws as one quad. Main thread only.
class Scale9Sprite : public NodeRGBA {
public:
    // Null (the texture cache logs the file) when the image cannot be loaded.
    static Scale9Sprite* create(const std::string& fileName);
    static Scale9Sprite* create(const std::string& fileName, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    Scale9Sprite() = default;
    ~Scale9Sprite() override;
    virtual bool initWithFile(const std::string& fileName, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    // rect in points within the texture (rotated: stored turned 90° clockwise).
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets);

    void setContentSize(const Size& size) override;
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return m_capInsets; }
    // The image's own size (the content size right after creation).
    const Size& getOriginalSize() const { return m_originalSize; }

protected:
    // The slices take the displayed colour and opacity.
    void updateColor() override;

private:
    void createSlices();
    void layoutSlices();

    Texture2D* m_texture = nullptr;
    Rect m_rect;
    bool m_rotated = false;
    Rect m_capInsets;
    Rect m_centre; // the effective centre slice
    Size m_originalSize;
    SpriteBatchNode* m_batch = nullptr; // child
    Sprite* m_slices[9] = {}; // children of the batch; row by row from the top
};

} // namespace engine
