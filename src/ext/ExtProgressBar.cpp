/*
 * Builds a bar from two nine-slice images and redraws it from m_value. The file, frame-name and
 * frame factories lead to an init that makes both images, then to initExtProgressBar, which sizes,
 * places and parents them. It ends with refresh, which turns the current value into the fill's
 * scale and the label's text.
 */
#include "ext/ExtProgressBar.h"

#include "engine/label/LabelBMFont.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <algorithm>
#include <cstdio>

using namespace engine;

ExtProgressBar* ExtProgressBar::create(const char* backgroundFile, const char* fillFile, const Size& size)
{
    return createAndInit(&ExtProgressBar::initWithFile, backgroundFile, fillFile, size);
}

ExtProgressBar* ExtProgressBar::createWithFrameName(
    const char* backgroundFrame, const char* fillFrame, const Size& size)
{
    // Null names are turned away before the cache is asked; a frame that comes back null is
    // rejected later by initWithFrame.
    if (!backgroundFrame || !fillFrame)
        return nullptr;
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    return createWithFrame(
        cache.spriteFrameByName(backgroundFrame), cache.spriteFrameByName(fillFrame), size);
}

ExtProgressBar* ExtProgressBar::createWithFrame(SpriteFrame* background, SpriteFrame* fill, const Size& size)
{
    return createAndInit(&ExtProgressBar::initWithFrame, background, fill, size);
}

bool ExtProgressBar::initWithFile(const char* backgroundFile, const char* fillFile, const Size& size)
{
    if (!backgroundFile || !fillFile || !Node::init())
        return false;
    // Held in locals until both exist, so a failed load leaves the members as they were.
    Scale9Sprite* background = Scale9Sprite::create(backgroundFile);
    Scale9Sprite* fill = Scale9Sprite::create(fillFile);
    if (!background || !fill)
        return false;
    m_background = background;
    m_fill = fill;
    return initExtProgressBar(size);
}

bool ExtProgressBar::initWithFrame(SpriteFrame* background, SpriteFrame* fill, const Size& size)
{
    if (!background || !fill || !Node::init())
        return false;
    m_background = Scale9Sprite::createWithSpriteFrame(background);
    m_fill = Scale9Sprite::createWithSpriteFrame(fill);
    if (!m_background || !m_fill) {
        m_background = m_fill = nullptr;
        return false;
    }
    return initExtProgressBar(size);
}

bool ExtProgressBar::initExtProgressBar(const Size& size)
{
    if (!m_background || !m_fill)
        return false;
    setContentSize(size);
    // For a size of 100 by 10 the background is 102 by 12 and spans x 0 to 102, while the fill
    // spans 1 to 101, which leaves a one-unit border around a full bar.
    m_background->setContentSize(Size(size.width + 2.f, size.height + 2.f));
    m_background->setAnchorPoint(Point(0.f, 0.5f));
    m_background->setPosition(Point(0.f, size.height / 2.f));
    if (m_background->getParent() != this)
        addChild(m_background);
    m_fill->setContentSize(size);
    m_fill->setAnchorPoint(Point(0.f, 0.5f));
    m_fill->setPosition(Point(1.f, size.height / 2.f));
    if (m_fill->getParent() != this)
        addChild(m_fill);
    refresh();
    return true;
}

// Inner means the background here, and outer the fill.
void ExtProgressBar::setInnerScale9Sprite(Scale9Sprite* sprite)
{
    replaceImage(m_background, sprite);
}

void ExtProgressBar::setOuterScale9Sprite(Scale9Sprite* sprite)
{
    replaceImage(m_fill, sprite);
}

void ExtProgressBar::refresh()
{
    const int current = m_value.current();
    if (m_fill) {
        if (current < 1) {
            m_fill->setScaleX(0.f);
            m_fill->setVisible(false);
        } else {
            m_fill->setVisible(true);
            m_fill->setScaleX(m_value.fraction());
        }
    }
    if (m_labelBMFont) {
        char text[32];
        // The text is clamped but m_value is not: with a max of 100, a current of -5 reads 0/100
        // and 130 reads 100/100.
        if (current < 0)
            std::snprintf(text, sizeof text, "0/%d", m_value.max());
        else
            std::snprintf(text, sizeof text, "%d/%d", std::min(current, m_value.max()), m_value.max());
        if (m_labelBMFont->getString() != text)
            m_labelBMFont->setString(text);
    }
}

// Moves the horizontal anchor while the positions from initExtProgressBar stay. With a width of
// 100, an n of 0.5 makes the background span -51 to 51 instead of 0 to 102.
void ExtProgressBar::setOrientation(float n)
{
    if (m_background)
        m_background->setAnchorPoint(Point(n, 0.5f));
    if (m_fill)
        m_fill->setAnchorPoint(Point(n, 0.5f));
}
