/*
 * Turns the flat layer into a linear gradient by giving each corner its own colour and letting GL
 * interpolate between them. Setters store an end colour, opacity or the direction, then call
 * updateColor(), which projects the corners on the direction vector and mixes the two ends. The
 * inherited colour and opacity act as a tint over the result, and drawing is left to LayerColor.
 */
#include "engine/scene/LayerGradient.h"

#include <cmath>

namespace engine {

namespace {
// Shared by the create() overloads: init runs the matching initializer, and a layer that fails it
// is deleted before it is ever autoreleased.
template <class Init> LayerGradient* make(Init init)
{
    auto* layer = new LayerGradient();
    if (!init(layer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
} // namespace

LayerGradient* LayerGradient::create()
{
    return make([](LayerGradient* l) { return l->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return make([&](LayerGradient* l) { return l->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Point& vector)
{
    return make([&](LayerGradient* l) { return l->initWithColor(start, end, vector); });
}

bool LayerGradient::init()
{
    return initWithColor(Color4B { 0, 0, 0, 255 }, Color4B { 0, 0, 0, 255 });
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    // The default direction points down, so the start colour is at the top.
    return initWithColor(start, end, Point(0.f, -1.f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Point& vector)
{
    // The ends and the vector are stored before the base initializer runs, because that calls the
    // virtual setContentSize() and updateColor(), which already read them here.
    m_startColor = { start.r, start.g, start.b };
    m_endColor = { end.r, end.g, end.b };
    m_startOpacity = start.a;
    m_endOpacity = end.a;
    m_vector = vector;
    if (m_vector.x == 0.f && m_vector.y == 0.f)
        m_vector = Point(0.f, -1.f);
    // The layer's own colour is the tint over both ends: white and opaque leave them as given.
    return LayerColor::initWithColor(Color4B { 255, 255, 255, 255 });
}

void LayerGradient::setStartColor(const Color3B& color)
{
    m_startColor = color;
    updateColor();
}

void LayerGradient::setEndColor(const Color3B& color)
{
    m_endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(std::uint8_t opacity)
{
    m_startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(std::uint8_t opacity)
{
    m_endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Point& vector)
{
    // A zero vector has no direction, so it falls back to straight down.
    m_vector = (vector.x == 0.f && vector.y == 0.f) ? Point(0.f, -1.f) : vector;
    updateColor();
}

void LayerGradient::setContentSize(const Size& size)
{
    // The base call comes first: it writes the corner positions and content size that
    // updateColor() reads.
    LayerColor::setContentSize(size);
    // The corners' projections on the vector depend on the size.
    updateColor();
}

void LayerGradient::updateColor()
{
    // The vector is reduced to unit length, so only its direction counts: (0, -5) gives the same
    // gradient as (0, -1).
    const float length = std::hypot(m_vector.x, m_vector.y);
    const float ux = length > 0.f ? m_vector.x / length : 0.f;
    const float uy = length > 0.f ? m_vector.y / length : -1.f;
    const float w = m_contentSize.width;
    const float h = m_contentSize.height;
    // Half the extent of the quad along the vector; zero for an empty layer.
    const float half = (std::fabs(ux) * w + std::fabs(uy) * h) / 2.f;
    const Color3B& tint = m_color.displayedColor;
    const float opacity = m_color.displayedOpacity / 255.f;
    // Works in float so that a falling range is handled too: from 200 to 100 at t = 0.5 gives 150,
    // returned as 150 / 255.
    const auto mix = [](std::uint8_t a, std::uint8_t b, float t) {
        return (static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t) / 255.f;
    };
    for (int i = 0; i < 4; ++i) {
        const Point& corner = m_squareVertices[i];
        // Signed distance of the corner from the centre along the vector. For a 100 x 50 layer
        // pointing down, half is 25; a top corner gives -25 and t = 0, the start colour, and a
        // bottom corner gives 25 and t = 1, the end colour.
        const float along = (corner.x - w / 2.f) * ux + (corner.y - h / 2.f) * uy;
        // An empty layer has no extent to divide by, so its corners all take the start colour.
        const float t = half > 0.f ? 0.5f + along / (2.f * half) : 0.f;
        m_squareColors[i] = Color4F { mix(m_startColor.r, m_endColor.r, t) * (tint.r / 255.f),
            mix(m_startColor.g, m_endColor.g, t) * (tint.g / 255.f),
            mix(m_startColor.b, m_endColor.b, t) * (tint.b / 255.f),
            mix(m_startOpacity, m_endOpacity, t) * opacity };
    }
}

} // namespace engine
