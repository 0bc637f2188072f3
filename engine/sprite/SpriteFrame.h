#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <string>

namespace engine {

class Texture2D;

// A rectangle of a texture that a sprite shows, with the trimming a sheet packer applied:
// the offset of the trimmed rectangle's centre from the original image's centre, and the
// original (untrimmed) size. A rotated frame is stored turned 90° clockwise in the
// texture, so its rectangle in the texture is rect.height wide and rect.width high.
// Retains its texture, so a frame pinned with retain keeps its sheet's texture alive.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(
        Texture2D* texture, const Rect& rect, bool rotated, const Point& offset, const Size& originalSize);
    SpriteFrame() = default;
    ~SpriteFrame() override;

    // Rectangles, offsets and sizes in points (pixels / content scale factor).
    bool initWithTexture(
        Texture2D* texture, const Rect& rect, bool rotated, const Point& offset, const Size& originalSize);
    bool initWithTextureInPixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
        const Point& offsetInPixels, const Size& originalSizeInPixels);

    Texture2D* getTexture() const { return m_texture; }
    const Rect& getRect() const { return m_rect; }
    const Rect& getRectInPixels() const { return m_rectInPixels; }
    bool isRotated() const { return m_rotated; }
    const Point& getOffset() const { return m_offset; }
    const Point& getOffsetInPixels() const { return m_offsetInPixels; }
    const Size& getOriginalSize() const { return m_originalSize; }
    const Size& getOriginalSizeInPixels() const { return m_originalSizeInPixels; }

private:
    Texture2D* m_texture = nullptr;
    Rect m_rect;
    Rect m_rectInPixels;
    bool m_rotated = false;
    Point m_offset;
    Point m_offsetInPixels;
    Size m_originalSize;
    Size m_originalSizeInPixels;
};

} // namespace engine
