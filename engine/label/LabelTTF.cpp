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
    return layOut();
}

bool LabelTTF::updateTexture()
{
    return layOut() && renderPending();
}

bool LabelTTF::layOut()
{
    m_style.pixelsPerPoint = contentScaleFactor();
    if (!layoutText(m_text, m_style, m_layout)) {
        if (!m_fontMissing)
            log("LabelTTF: cannot find font %s", m_style.fontName.c_str());
        m_fontMissing = true;
        m_renderPending = false;
        return false;
    }
    m_fontMissing = false;
    if (m_layout.width == 0 || m_layout.height == 0) {
        // Empty text: nothing to draw; the size is the dimensions (or zero).
        m_renderPending = false;
        setTexture(nullptr);
        setTextureRect(Rect(Point(), m_style.dimensions));
        return true;
    }
    // The texture object is shown at once, as if rendered: setTexture sets the blend
    // function, and an owner may change that before the label is drawn (a stroke bake).
    if (!m_labelTexture) {
        m_labelTexture = new Texture2D();
        m_labelTexture->setReloadCallback([this] { updateTexture(); });
    }
    // The same texture object is uploaded again; setTexture must still refresh the blend.
    if (Sprite::getTexture() != m_labelTexture)
        setTexture(m_labelTexture);
    m_renderPending = true;
    setTextureRect(Rect(Point(), layoutSize()));
    // Held by more than this label and its sprite half (a sprite made from the texture),
    // the texture is shown without the label being drawn: it renders now.
    if (m_labelTexture->getReferenceCount() > 2)
        return renderPending();
    return true;
}

Size LabelTTF::layoutSize() const
{
    const float s = m_style.pixelsPerPoint;
    return Size(static_cast<float>(m_layout.width) / s, static_cast<float>(m_layout.height) / s);
}

bool LabelTTF::renderPending()
{
    if (!m_renderPending)
        return true;
    m_renderPending = false;
    ++m_renderCount;
    // One image for every label: only the main thread renders, and the upload copies it.
    static auto* s_rendered = new RenderedText();
    rasterText(m_layout, *s_rendered, true);
    if (!m_labelTexture->initWithPremultipliedRgbaTopFirst(
            s_rendered->rgba.data(), s_rendered->width, s_rendered->height))
        return false;
    // The texture coordinates follow the texture's new size and row order.
    setTextureRect(Rect(Point(), layoutSize()));
    return true;
}

Texture2D* LabelTTF::getTexture() const
{
    // The texture is a cache of the text: filling it changes nothing a caller can see but
    // the texture itself.
    if (m_renderPending)
        const_cast<LabelTTF*>(this)->renderPending();
    return Sprite::getTexture();
}

void LabelTTF::draw()
{
    if (m_renderPending)
        renderPending();
    Sprite::draw();
}

void LabelTTF::setString(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    layOut();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    if (fontName == m_style.fontName)
        return;
    m_style.fontName = fontName;
    layOut();
}

void LabelTTF::setFontSize(float fontSize)
{
    if (fontSize == m_style.fontSize)
        return;
    m_style.fontSize = fontSize;
    layOut();
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    if (dimensions == m_style.dimensions)
        return;
    m_style.dimensions = dimensions;
    layOut();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    if (alignment == m_style.hAlignment)
        return;
    m_style.hAlignment = alignment;
    layOut();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment)
{
    if (alignment == m_style.vAlignment)
        return;
    m_style.vAlignment = alignment;
    layOut();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool update)
{
    m_style.fillColor = color;
    if (update)
        layOut();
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
        layOut();
}

void LabelTTF::disableStroke(bool update)
{
    m_style.stroke = false;
    if (update)
        layOut();
}

} // namespace engine
