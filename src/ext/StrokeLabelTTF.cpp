/*
 * Draws a text with an outline into a texture once and then shows that texture through a child
 * sprite. Creation and the setters store their values and lead to updateStroke, which does all the
 * drawing: it measures the label, keeps or replaces the render target, stamps the label around a
 * circle and once in the middle, and puts the sprite under the node. The bake borrows the label's
 * colour and blend mode and has to put them back, since setColor compares against that colour and
 * the fallback shows the label itself.
 */
#include "ext/StrokeLabelTTF.h"

#include "engine/base/Log.h"
#include "engine/label/LabelTTF.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprite/Sprite.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

using namespace engine;

namespace {

constexpr unsigned kGLSrcAlpha = 0x0302;
constexpr unsigned kGLOne = 1;
// The two constants belong together: 24 copies at 15 degrees make exactly one full turn of 360, so
// changing one alone leaves a gap or an overlap in the outline.
constexpr int kCopies = 24;
constexpr int kDegreesPerCopy = 15;

template <class Init> StrokeLabelTTF* makeStroke(Init init)
{
    // A failed init deletes the object here; after a successful one the creating reference goes to
    // the autorelease pool, so a node that is to last needs a parent or a retain.
    auto* node = new StrokeLabelTTF();
    if (!init(node)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

float nonNegative(float size)
{
    return size > 0.f ? size : 0.f; // NaN too
}

} // namespace

StrokeLabelTTF* StrokeLabelTTF::create(const char* text, const char* fontName, float fontSize)
{
    return create(text, fontName, fontSize, kDefaultStrokeSize, Color3B { 0, 0, 0 }, TextHAlignment::Center,
        TextVAlignment::Top);
}

StrokeLabelTTF* StrokeLabelTTF::create(const char* text, const char* fontName, float fontSize,
    float strokeSize, const Color3B& strokeColor, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return makeStroke([&](StrokeLabelTTF* node) {
        return node->initWithString(
            text, fontName, fontSize, strokeSize, strokeColor, hAlignment, vAlignment);
    });
}

StrokeLabelTTF* StrokeLabelTTF::createWithLabelTTF(LabelTTF* old, float strokeSize, const Color3B& color)
{
    // Without a parent there is nowhere to put the copy.
    if (!old || !old->getParent())
        return nullptr;
    // Whatever can fail comes before the parent is touched, so a failure leaves the old label in
    // place.
    return makeStroke([&](StrokeLabelTTF* node) {
        if (!node->Node::init())
            return false;
        node->m_strokeSize = nonNegative(strokeSize);
        node->m_strokeColor = color;
        LabelTTF* label = LabelTTF::create(old->getString(), old->getFontName(), old->getFontSize(),
            old->getDimensions(), old->getHorizontalAlignment(), old->getVerticalAlignment());
        if (!label)
            return false;
        label->setColor(old->getColor());
        label->setAnchorPoint(old->getAnchorPoint());
        node->adoptLabel(label);
        // The baked sprite fills the node's own rectangle, which the old label's anchor
        // and position put where the old label was (anchored at its middle on the node's
        // origin, the copy would sit half its size down and to the left).
        node->m_anchor = Point(0.f, 0.f);
        // The qualified call sets the node's own anchor; the override would change only the
        // sprite's and bake once more.
        node->Node::setAnchorPoint(old->getAnchorPoint());
        node->setPosition(old->getPosition());
        node->updateStroke();
        Node* parent = old->getParent();
        parent->addChild(node, old->getZOrder());
        // Comes last because the parent may hold the last reference to the old label, which is
        // read until just before.
        old->removeFromParentAndCleanup(true);
        return true;
    });
}

StrokeLabelTTF::StrokeLabelTTF()
{
    // Registered before any init has run, so the notification can find no label yet; updateStroke
    // then returns at once.
    NotificationCenter::getInstance()->addObserver(
        this, callfuncO_selector(StrokeLabelTTF::comeToForeground), "event_come_to_foreground", nullptr);
}

StrokeLabelTTF::~StrokeLabelTTF()
{
    NotificationCenter::getInstance()->removeObserver(this, "event_come_to_foreground");
    if (m_target)
        m_target->release();
    if (m_label)
        m_label->release();
}

void StrokeLabelTTF::comeToForeground(Ref* object)
{
    (void)object;
    updateStroke();
}

bool StrokeLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, float strokeSize,
    const Color3B& strokeColor, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!text || !fontName || !Node::init())
        return false;
    m_strokeSize = nonNegative(strokeSize);
    m_strokeColor = strokeColor;
    LabelTTF* label = LabelTTF::create(text, fontName, fontSize, Size(0.f, 0.f), hAlignment, vAlignment);
    if (!label)
        return false;
    adoptLabel(label);
    // A bake that fails does not fail the init: the node is still created and shows the plain
    // label.
    updateStroke();
    return true;
}

void StrokeLabelTTF::adoptLabel(LabelTTF* label)
{
    // Retaining before the release below lets the label already held be passed in again without
    // being destroyed.
    label->retain();
    if (m_label) {
        if (m_label->getParent() == this)
            removeChild(m_label, true);
        m_label->release();
    }
    m_label = label;
}

void StrokeLabelTTF::setColor(const Color3B& color)
{
    if (!m_label) {
        log("ERROR:LabelTTFStroke::setColor m_label=NULL");
        return;
    }
    const Color3B& current = m_label->getColor();
    if (current.r == color.r && current.g == color.g && current.b == color.b)
        return;
    m_label->setColor(color);
    updateStroke();
}

void StrokeLabelTTF::setString(const char* text)
{
    if (!m_label) {
        log("ERROR:LabelTTFStroke::setString m_label=NULL");
        return;
    }
    if (!text || m_label->getString() == text)
        return;
    m_label->setString(text);
    updateStroke();
}

void StrokeLabelTTF::setStrokeColor(const Color3B& color)
{
    m_strokeColor = color;
    updateStroke();
}

void StrokeLabelTTF::setStrokeSize(float size)
{
    m_strokeSize = nonNegative(size);
    updateStroke();
}

void StrokeLabelTTF::setAnchorPoint(const Point& anchor)
{
    // The sprite sits at the node's origin, so this anchor decides how the picture lies around
    // that point: (0.5, 0.5) centres it, (0, 0) puts its lower left corner there.
    m_anchor = anchor;
    updateStroke();
}

void StrokeLabelTTF::updateStroke()
{
    if (!m_label)
        return;
    ++m_bakeCount;
    const Size labelSize = m_label->getContentSize();
    // The outline sticks out by the stroke on both sides: a 100 x 20 label with stroke 1.5 needs
    // 103 x 23.
    const float width = labelSize.width + 2.f * m_strokeSize;
    const float height = labelSize.height + 2.f * m_strokeSize;
    // NaN fails these comparisons as well, and the upper bound of 2^31 keeps the casts to int
    // defined. Fractions are cut off, so 103.7 becomes 103 pixels.
    const bool drawable = width >= 1.f && height >= 1.f && width < 2147483648.f && height < 2147483648.f;
    const int pixelsWide = drawable ? static_cast<int>(width) : 0;
    const int pixelsHigh = drawable ? static_cast<int>(height) : 0;

    // Each call hands back one recorded error, so the loop runs until those left by earlier GL
    // work are gone.
    while (glGetError() != GL_NO_ERROR) { }
    // A text of the same baked size (a score's digits changing) is drawn again into the
    // texture the sprite already shows; any other size gets a new target and sprite.
    const bool reuse = drawable && m_target && m_strokeSprite && pixelsWide == m_targetWidth
        && pixelsHigh == m_targetHeight;
    if (!reuse) {
        if (m_strokeSprite) {
            Sprite* old = m_strokeSprite;
            // Cleared before the removal, which may destroy the sprite, so that the member does
            // not dangle.
            m_strokeSprite = nullptr;
            removeChild(old, true);
        }
        if (m_target) {
            m_target->release();
            m_target = nullptr;
        }
        RenderTexture* created = drawable ? RenderTexture::create(pixelsWide, pixelsHigh) : nullptr;
        if (!created) {
            log("create render texture failed !!!!");
            // The text without outline, until a bake succeeds.
            if (!m_label->getParent())
                addChild(m_label);
            return;
        }
        created->retain();
        m_target = created;
        m_targetWidth = pixelsWide;
        m_targetHeight = pixelsHigh;
    }
    RenderTexture* target = m_target;
    // After a failed bake the label is a child and would be shown beside the sprite. The reference
    // taken in adoptLabel keeps it alive outside the tree.
    if (m_label->getParent() == this)
        removeChild(m_label, true);
    // The label renders a changed text when it is first drawn; here that is before the
    // target is bound, not between the copies drawn into it.
    m_label->getTexture();

    const Color3B color = m_label->getColor();
    const BlendFunc blend = m_label->getBlendFunc();
    m_label->setColor(m_strokeColor);
    // Source alpha with a destination factor of one adds each copy to what is there, so
    // overlapping copies build up a solid outline on the cleared, transparent target.
    m_label->setBlendFunc(BlendFunc { kGLSrcAlpha, kGLOne });
    m_label->setAnchorPoint(Point(0.5f, 0.5f));

    target->beginWithClear(0.f, 0.f, 0.f, 0.f);
    const double stroke = static_cast<double>(m_strokeSize);
    for (int copy = 0; copy < kCopies; ++copy) {
        // Degrees to radians. For the 103 x 23 example, copy 0 is centred at (51.5, 13), straight
        // up by the stroke, and copy 6, at 90 degrees, at (53, 11.5).
        const double radians = static_cast<double>(copy * kDegreesPerCopy) * 0.017453292;
        m_label->setPosition(Point(static_cast<float>(width / 2.f + std::sin(radians) * stroke),
            static_cast<float>(height / 2.f + std::cos(radians) * stroke)));
        m_label->visit();
    }
    // Restored before the last visit, so the text itself covers the middle of the outline in its
    // own colour and blend mode.
    m_label->setColor(color);
    m_label->setBlendFunc(blend);
    m_label->setPosition(Point(width / 2.f, height / 2.f));
    m_label->visit();
    target->end();

    // The sprite already shows this texture at this size, so only the anchor can differ.
    if (reuse) {
        m_strokeSprite->setAnchorPoint(m_anchor);
        return;
    }
    Texture2D* texture = target->getTexture();
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    if (!sprite)
        return;
    m_strokeSprite = sprite;
    // The node takes the baked size, outline included; a failed bake leaves the previous size.
    setContentSize(sprite->getContentSize());
    sprite->setAnchorPoint(m_anchor);
    sprite->setPosition(Point(0.f, 0.f));
    // A render target's rows run bottom-up.
    sprite->setFlipY(true);
    addChild(sprite);
}
