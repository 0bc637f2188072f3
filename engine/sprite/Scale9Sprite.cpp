/*
 * Draws an image cut into a three-by-three grid, so that it can stretch without distorting its
 * corners. The init methods end in initWithTexture, which stores the source rectangle, has
 * createSlices cut nine sprites into one batch node and has layoutSlices place and scale them. New
 * cap insets repeat both steps, a new content size just the layout. createSlices computes
 * m_centre, which layoutSlices reads, so it has to run first.
 */
#include "engine/sprite/Scale9Sprite.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <algorithm>

namespace engine {

namespace {

// Hands the new object over auto-released. When init fails it is deleted here and the caller gets
// null.
template <class Init> Scale9Sprite* make(Init init)
{
    auto* sprite = new Scale9Sprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

} // namespace

Scale9Sprite* Scale9Sprite::create(const std::string& fileName)
{
    return make([&](Scale9Sprite* s) { return s->initWithFile(fileName, Rect()); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& fileName, const Rect& capInsets)
{
    return make([&](Scale9Sprite* s) { return s->initWithFile(fileName, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, Rect()); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    return createWithSpriteFrame(SpriteFrameCache::getInstance().spriteFrameByName(name));
}

Scale9Sprite::~Scale9Sprite()
{
    if (m_texture)
        m_texture->release();
}

bool Scale9Sprite::initWithFile(const std::string& fileName, const Rect& capInsets)
{
    Texture2D* texture = TextureCache::getInstance().addImage(fileName);
    if (!texture)
        return false;
    return initWithTexture(texture, Rect(Point(), texture->getContentSize()), false, capInsets);
}

// Uses the frame's texture rectangle and rotation; its offset and original size play no part, so
// getOriginalSize gives the size of the rectangle.
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    if (!frame)
        return false;
    return initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // The arguments are tested before the base init runs, so refusing them leaves the current
    // texture and slices as they were. The slicing code relies on both sides being above zero.
    if (!texture || rect.size.width <= 0.f || rect.size.height <= 0.f || !NodeRGBA::init())
        return false;
    // Retaining before releasing keeps the texture alive when it is the one already held.
    texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    m_rect = rect;
    m_rotated = rotated;
    m_originalSize = rect.size;
    m_capInsets = capInsets;
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    createSlices();
    // The base version is called because layoutSlices follows anyway; the override would lay the
    // slices out twice.
    NodeRGBA::setContentSize(m_originalSize);
    layoutSlices();
    return true;
}

// The slices' texture rectangles depend on the insets, so they are built anew while the content
// size stays. Without a texture the value is just stored, and a later initWithTexture replaces it.
void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    m_capInsets = capInsets;
    if (m_texture) {
        createSlices();
        layoutSlices();
    }
}

void Scale9Sprite::createSlices()
{
    if (m_batch)
        removeChild(m_batch, true);
    m_batch = SpriteBatchNode::createWithTexture(m_texture, 9);
    addChild(m_batch);

    float w = m_originalSize.width, h = m_originalSize.height;
    m_centre = m_capInsets;
    // One side of zero or less is enough to drop the whole rectangle, origin included. A 30 by 30
    // image then gets the centre (10, 10, 10, 10).
    if (m_centre.size.width <= 0.f || m_centre.size.height <= 0.f)
        m_centre = Rect(w / 3.f, h / 3.f, w / 3.f, h / 3.f);
    // Insets reaching outside the image are cut back to it.
    m_centre.origin.x = std::clamp(m_centre.origin.x, 0.f, w);
    m_centre.origin.y = std::clamp(m_centre.origin.y, 0.f, h);
    // Works from the origin clamped above: with w = 30, an origin of 25 and a width of 10, the
    // width becomes 5.
    m_centre.size.width = std::min(m_centre.size.width, w - m_centre.origin.x);
    m_centre.size.height = std::min(m_centre.size.height, h - m_centre.origin.y);

    const float xs[4] = { 0.f, m_centre.origin.x, m_centre.getMaxX(), w };
    const float ys[4] = { 0.f, m_centre.origin.y, m_centre.getMaxY(), h };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float x0 = xs[col], y0 = ys[row];
            float sw = xs[col + 1] - x0, sh = ys[row + 1] - y0;
            // Stretched slices (the middle column across, the middle row up) sample half
            // a texel in from their inner edges, so linear filtering never pulls in the
            // neighbouring slice's colours.
            float insetX = col == 1 && sw > 1.f ? 0.5f : 0.f;
            float insetY = row == 1 && sh > 1.f ? 0.5f : 0.f;
            // A middle strip from 10 to 20 becomes 10.5 to 19.5, 9 wide. A strip of 1 or less
            // stays whole, since the inset could use it all up.
            x0 += insetX, sw -= 2.f * insetX;
            y0 += insetY, sh -= 2.f * insetY;
            Rect piece;
            if (m_rotated) {
                // The image is stored turned clockwise: image (x, y from the top) lands at
                // sheet (height - y, x).
                piece = Rect(m_rect.origin.x + (h - y0 - sh), m_rect.origin.y + x0, sw, sh);
            } else {
                piece = Rect(m_rect.origin.x + x0, m_rect.origin.y + y0, sw, sh);
            }
            Sprite* slice = Sprite::createWithTexture(m_texture, Rect());
            // The piece keeps its upright width and height even when rotated, because Sprite swaps
            // them when it computes texture coordinates.
            slice->setTextureRect(piece, m_rotated, piece.size);
            slice->setAnchorPoint(Point(0, 0));
            slice->setVisible(sw > 0.f && sh > 0.f);
            m_batch->addChild(slice);
            m_slices[row * 3 + col] = slice;
        }
    }
    updateColor();
}

void Scale9Sprite::layoutSlices()
{
    if (!m_batch)
        return;
    float w = m_originalSize.width, h = m_originalSize.height;
    float left = m_centre.origin.x, right = w - m_centre.getMaxX();
    float top = m_centre.origin.y, bottom = h - m_centre.getMaxY();
    float cw = m_contentSize.width, ch = m_contentSize.height;
    // Borders shrink together when the content cannot hold them.
    float fx = left + right > cw && left + right > 0.f ? cw / (left + right) : 1.f;
    float fy = top + bottom > ch && top + bottom > 0.f ? ch / (top + bottom) : 1.f;
    // With borders of 10 and 10, a content width of 100 gives 10, 80, 10; a width of 10 halves the
    // borders and gives 5, 0, 5.
    const float widths[3] = { left * fx, std::max(0.f, cw - (left + right) * fx), right * fx };
    const float heights[3] = { top * fy, std::max(0.f, ch - (top + bottom) * fy), bottom * fy };
    const float sourceW[3] = { left, m_centre.size.width, right };
    const float sourceH[3] = { top, m_centre.size.height, bottom };
    if (m_texture->isOneColour()) {
        // Every slice shows the same colour whatever it samples: one quad over the whole
        // content draws the same pixels as nine (and a ninth of the triangles).
        // (Any slice with an area will do: insets may leave the centre empty.)
        Sprite* shown = nullptr;
        for (Sprite* slice : m_slices) {
            slice->setVisible(false);
            const Size& source = slice->getTextureRect().size;
            if (!shown && source.width > 0.f && source.height > 0.f)
                shown = slice;
        }
        if (shown && cw > 0.f && ch > 0.f) {
            const Size& source = shown->getTextureRect().size;
            shown->setVisible(true);
            shown->setPosition(Point(0.f, 0.f));
            shown->setScaleX(cw / source.width);
            shown->setScaleY(ch / source.height);
        }
        return;
    }
    // Rows run from the image's top down; node y runs up.
    float y = ch;
    for (int row = 0; row < 3; ++row) {
        // With ch = 50 and heights 10, 30, 10, the rows' lower edges are at 40, 10 and 0.
        y -= heights[row];
        float x = 0.f;
        for (int col = 0; col < 3; ++col) {
            Sprite* slice = m_slices[row * 3 + col];
            const Size& source = slice->getTextureRect().size;
            bool shown = sourceW[col] > 0.f && sourceH[row] > 0.f && widths[col] > 0.f && heights[row] > 0.f
                && source.width > 0.f && source.height > 0.f;
            slice->setVisible(shown);
            if (shown) {
                slice->setPosition(Point(x, y));
                // Divides by the sampled width, not the strip's: a centre 10 wide, sampled at 9
                // and drawn 80 wide, is scaled by 80 / 9, so the inset leaves no gap.
                slice->setScaleX(widths[col] / source.width);
                slice->setScaleY(heights[row] / source.height);
            }
            x += widths[col];
        }
    }
}

void Scale9Sprite::setContentSize(const Size& size)
{
    NodeRGBA::setContentSize(size);
    layoutSlices();
}

void Scale9Sprite::updateColor()
{
    // Entries are null until createSlices has run once, hence the test.
    for (Sprite* slice : m_slices)
        if (slice) {
            slice->setColor(m_color.displayedColor);
            slice->setOpacity(m_color.displayedOpacity);
        }
}

} // namespace engine
