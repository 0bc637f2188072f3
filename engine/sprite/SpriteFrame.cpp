/*
 * Builds frames that store their rectangle, offset and original size both in pixels and in points.
 * Every factory ends in initWithTextureInPixels, which treats the pixel values as the source and
 * divides them by the content scale factor; the variant taking points multiplies by that factor
 * first.
 */
#include "engine/sprite/SpriteFrame.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect)
{
    Texture2D* texture = TextureCache::getInstance().addImage(textureFile);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    // An untrimmed frame: no rotation, no offset, and an original size equal to the rectangle's.
    return createWithTexture(texture, rect, false, Point(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(
    Texture2D* texture, const Rect& rect, bool rotated, const Point& offset, const Size& originalSize)
{
    auto* frame = new SpriteFrame();
    if (frame->initWithTexture(texture, rect, rotated, offset, originalSize)) {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

SpriteFrame::~SpriteFrame()
{
    if (m_texture)
        m_texture->release();
}

bool SpriteFrame::initWithTexture(
    Texture2D* texture, const Rect& rect, bool rotated, const Point& offset, const Size& originalSize)
{
    // At a scale factor of 2, a 10x20 point rectangle is passed on as 20x40 pixels and divided
    // back to 10x20 points.
    float s = contentScaleFactor();
    return initWithTextureInPixels(
        texture, Rect(rect.origin * s, rect.size * s), rotated, offset * s, originalSize * s);
}

bool SpriteFrame::initWithTextureInPixels(Texture2D* texture, const Rect& rectInPixels, bool rotated,
    const Point& offsetInPixels, const Size& originalSizeInPixels)
{
    if (!texture)
        return false;
    // Retained before the old texture is released, so initialising again with the same texture
    // cannot destroy it in between.
    texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    // The points are computed once here; a later change of the scale factor does not alter an
    // existing frame.
    float s = contentScaleFactor();
    m_rectInPixels = rectInPixels;
    m_rect = Rect(rectInPixels.origin / s, Size(rectInPixels.size.width / s, rectInPixels.size.height / s));
    m_rotated = rotated;
    m_offsetInPixels = offsetInPixels;
    m_offset = offsetInPixels / s;
    m_originalSizeInPixels = originalSizeInPixels;
    m_originalSize = Size(originalSizeInPixels.width / s, originalSizeInPixels.height / s);
    return true;
}

} // namespace engine
