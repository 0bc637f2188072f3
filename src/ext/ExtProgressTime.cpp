/*
 * Shows the value with two bar timers centred on the node, the background held full and the fill
 * set to the current percentage. The factories lead to an init that wraps two sprites in timers,
 * and initExtProgressTime checks, configures and parents them before the first refresh. Unlike
 * ExtProgressBar, refresh also clamps m_value itself.
 */
#include "ext/ExtProgressTime.h"

#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/sprite/ProgressTimer.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <cstdio>

using namespace engine;

namespace {

// Passes a missing sprite on as a null timer, so both inits can leave that check to
// initExtProgressTime.
ProgressTimer* timerOf(Sprite* sprite)
{
    return sprite ? ProgressTimer::create(sprite) : nullptr;
}

} // namespace

ExtProgressTime* ExtProgressTime::create(const char* backgroundFile, const char* fillFile)
{
    return createAndInit(&ExtProgressTime::initWithFile, backgroundFile, fillFile);
}

ExtProgressTime* ExtProgressTime::createWithFrameName(const char* backgroundFrame, const char* fillFrame)
{
    if (!backgroundFrame || !fillFrame)
        return nullptr;
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    return createWithFrame(cache.spriteFrameByName(backgroundFrame), cache.spriteFrameByName(fillFrame));
}

ExtProgressTime* ExtProgressTime::createWithFrame(SpriteFrame* background, SpriteFrame* fill)
{
    return createAndInit(&ExtProgressTime::initWithFrame, background, fill);
}

ExtProgressTime::~ExtProgressTime()
{
    // The label is retained besides being a child, so that extra reference is given back here.
    if (m_labelTTF)
        m_labelTTF->release();
}

bool ExtProgressTime::initWithFile(const char* backgroundFile, const char* fillFile)
{
    if (!backgroundFile || !fillFile || !Node::init())
        return false;
    m_background = timerOf(Sprite::create(backgroundFile));
    m_fill = timerOf(Sprite::create(fillFile));
    return initExtProgressTime();
}

bool ExtProgressTime::initWithFrame(SpriteFrame* background, SpriteFrame* fill)
{
    if (!background || !fill || !Node::init())
        return false;
    m_background = timerOf(Sprite::createWithSpriteFrame(background));
    m_fill = timerOf(Sprite::createWithSpriteFrame(fill));
    return initExtProgressTime();
}

bool ExtProgressTime::initExtProgressTime()
{
    // One missing timer clears both pointers, so a failed init does not leave half a pair behind.
    if (!m_background || !m_fill) {
        m_background = m_fill = nullptr;
        return false;
    }
    // The background decides the node's size, and a fill of another size is still centred on it:
    // for 200 by 40 both timers sit at (100, 20).
    const Size size = m_background->getContentSize();
    setContentSize(size);
    for (ProgressTimer* timer : { m_background, m_fill }) {
        timer->setAnchorPoint(Point(0.5f, 0.5f));
        timer->setPosition(Point(size.width / 2.f, size.height / 2.f));
        timer->setMidpoint(Point(0.f, 0.f));
        timer->setBarChangeRate(Point(1.f, 0.f));
        timer->setType(ProgressTimer::Type::Bar);
    }
    // refresh drives the fill alone, so the background has to be set to full here.
    m_background->setPercentage(100.f);
    if (m_background->getParent() != this)
        addChild(m_background);
    if (m_fill->getParent() != this)
        addChild(m_fill);
    refresh();
    return true;
}

void ExtProgressTime::setInnerProgress(ProgressTimer* timer)
{
    replaceImage(m_background, timer);
}

void ExtProgressTime::setOuterProgress(ProgressTimer* timer)
{
    replaceImage(m_fill, timer);
}

void ExtProgressTime::refresh()
{
    // A current value of zero or less empties the bar without consulting the fraction; a fraction
    // of 0.25 gives 25 percent. The fill is set before the clamp, the label text after it.
    if (m_fill)
        m_fill->setPercentage(m_value.current() > 0 ? m_value.fraction() * 100.f : 0.f);
    m_value.clampCurrent();
    if (!m_labelBMFont && !m_labelTTF)
        return;
    // Two ints of at most 11 characters, the slash and the terminator need 24 bytes, so 32 cannot
    // truncate.
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", m_value.current(), m_value.max());
    if (m_labelBMFont && m_labelBMFont->getString() != text)
        m_labelBMFont->setString(text);
    if (m_labelTTF && m_labelTTF->getString() != text)
        m_labelTTF->setString(text);
}

void ExtProgressTime::addLabelTTF(LabelTTF* label)
{
    holdLabel(m_labelTTF, label);
}

void ExtProgressTime::removeLabelTTF()
{
    dropLabel(m_labelTTF);
}
