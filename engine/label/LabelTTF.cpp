#include "engine/label/LabelTTF.h"

#include "engine/base/Log.h"
#include "engine/label/FontLookup.h"
#include "engine/renderer/Texture2D.h"

#include <cmath>

namespace engine {

namespace {

template <class Init> LabelTTF* make(Init init)
{
    auto* label = new LabelTTF();
    if (init(label)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

} // namespace

LabelTTF* LabelTTF::create()
{
    return make([](LabelTTF* l) { return l->init(); });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize)
{
    return make([&](LabelTTF* l) {
        return l->initWithString(text, fontName, fontSize, Size(), TextHAlignment::Left, TextVAlignment::Top);
    });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
    const Size& dimensions, TextHAlignment hAlignment)
{
    return make([&](LabelTTF* l) {
        return l->initWithString(text, fontName, fontSize, dimensions, hAlignment, TextVAlignment::Top);
    });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
    const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    return make([&](LabelTTF* l) {
        return l->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF::LabelTTF() = default;

LabelTTF::~LabelTTF()
{
    if (m_labelTexture) {
        // Sprites made from this texture may keep it; it must not call back into us.
        m_labelTexture->setReloadCallback(nullptr);
        m_labelTexture->release();
    }
}

bool LabelTTF::init()
{
    return initWithString("", "Helvetica", 12.f, Size(), TextHAlignment::Left, TextVAlignment::Top);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize)
{
    return initWithString(text, fontName, fontSize, Size(), TextHAlignment::Left, TextVAlignment::Top);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
    const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (!Sprite::init())
        return false;
    if (!findFontFace(fontName).valid()) {
        log("LabelTTF: cannot find font %s", fontName.c_str());
        return false;
    }
    m_text = text;
    m_style = TextStyle();
    m_style.fontName = fontName;
    m_style.fontSize = fontSize;
    m_style.dimensions = dimensions;
    m_style.hAlignment = hAlignment;
    m_style.vAlignment = vAlignment;
    return updateTexture();
}

bool LabelTTF::updateTexture()
{
    m_style.pixelsPerPoint = contentScaleFactor();
    RenderedText rendered;
    if (!renderText(m_text, m_style, rendered)) {
        if (!m_fontMissing)
            log("LabelTTF: cannot find font %s", m_style.fontName.c_str());
        m_fontMissing = true;
        return false;
    }
    m_fontMissing = false;
    float s = m_style.pixelsPerPoint;
    if (rendered.width == 0 || rendered.height == 0) {
        // Empty text: nothing to draw; the size is the dimensions (or zero).
        setTexture(nullptr);
        setTextureRect(Rect(Point(), m_style.dimensions));
        return true;
    }
    if (!m_labelTexture) {
        m_labelTexture = new Texture2D();
        m_labelTexture->setReloadCallback([this] { updateTexture(); });
    }
    if (!m_labelTexture->initWithStraightRgbaTopFirst(rendered.rgba.data(), rendered.width, rendered.height))
        return false;
    // The same texture object is uploaded again; setTexture must still refresh the blend.
    if (getTexture() != m_labelTexture)
        setTexture(m_labelTexture);
    Size size(static_cast<float>(rendered.width) / s, static_cast<float>(rendered.height) / s);
    setTextureRect(Rect(Point(), size));
    return true;
}

void LabelTTF::setString(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    if (fontName == m_style.fontName)
        return;
    m_style.fontName = fontName;
    updateTexture();
}

void LabelTTF::setFontSize(float fontSize)
{
    if (fontSize == m_style.fontSize)
        return;
    m_style.fontSize = fontSize;
    updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    if (dimensions == m_style.dimensions)
        return;
    m_style.dimensions = dimensions;
    updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    if (alignment == m_style.hAlignment)
        return;
    m_style.hAlignment = alignment;
    updateTexture();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment)
{
    if (alignment == m_style.vAlignment)
        return;
    m_style.vAlignment = alignment;
    updateTexture();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool update)
{
    m_style.fillColor = color;
    if (update)
        updateTexture();
}

void LabelTTF::enableStroke(const Color3B& color, float size, bool update)
{
    if (std::isnan(size)) {
        log("LabelTTF: stroke size nan refused");
        return;
    }
    if (size > kMaxStrokeSize) {
        log("LabelTTF: stroke size %g cut to %g", static_cast<double>(size),
            static_cast<double>(kMaxStrokeSize));
        size = kMaxStrokeSize;
    }
    m_style.stroke = true;
    m_style.strokeColor = color;
    m_style.strokeSize = size;
    if (update)
        updateTexture();
}

void LabelTTF::disableStroke(bool update)
{
    m_style.stroke = false;
    if (update)
        updateTexture();
}

} // namespace engine
