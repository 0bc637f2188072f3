#include "engine/scene/LayerColor.h"

#include "engine/director/Director.h"

namespace engine {

LayerColor* LayerColor::create()
{
    auto* layer = new LayerColor();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color)
{
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color, width, height)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LayerColor::init() { return initWithColor(Color4B{0, 0, 0, 0}); }

bool LayerColor::initWithColor(const Color4B& color)
{
    Size size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    if (!Layer::init())
        return false;
    m_blendFunc = {kGLSrcAlpha, kGLOneMinusSrcAlpha};
    m_color.realColor = m_color.displayedColor = {color.r, color.g, color.b};
    m_color.realOpacity = m_color.displayedOpacity = color.a;
    setContentSize(Size(width, height));
    updateColor();
    return true;
}

void LayerColor::setContentSize(const Size& size)
{
    m_squareVertices[0] = {0.f, 0.f};
    m_squareVertices[1] = {size.width, 0.f};
    m_squareVertices[2] = {0.f, size.height};
    m_squareVertices[3] = {size.width, size.height};
    LayerRGBA::setContentSize(size);
}

void LayerColor::setColor(const Color3B& color)
{
    LayerRGBA::setColor(color);
    updateColor();
}

void LayerColor::setOpacity(std::uint8_t opacity)
{
    LayerRGBA::setOpacity(opacity);
    updateColor();
}

void LayerColor::updateDisplayedColor(const Color3B& parentColor)
{
    LayerRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void LayerColor::updateDisplayedOpacity(std::uint8_t parentOpacity)
{
    LayerRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void LayerColor::updateColor()
{
    Color4F c{m_color.displayedColor.r / 255.f, m_color.displayedColor.g / 255.f,
              m_color.displayedColor.b / 255.f, m_color.displayedOpacity / 255.f};
    for (Color4F& corner : m_squareColors)
        corner = c;
}

void LayerColor::draw()
{
    // The renderer fills this in: the square as a 4-vertex triangle strip with the
    // position-and-colour program, m_squareVertices and m_squareColors, m_blendFunc.
}

} // namespace engine
