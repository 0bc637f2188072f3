/*
 * Draws a pentagon whose five corners have fixed colours that blend into a white centre, with a
 * separate reach for each corner. The inits set opacity and reach, then updateColor fills the
 * colour array and setContentSize the vertex array. setOpacity and setPercentage rebuild one array
 * each, and draw sends both to GL straight from the object's memory.
 */
#include "ext/LayerColorExt.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"

#include <GLES2/gl2.h>

#include <algorithm>

using namespace engine;

namespace {

constexpr unsigned kGLSrcAlpha = 0x0302;
constexpr unsigned kGLOneMinusSrcAlpha = 0x0303;

// Shared by the create functions: a layer whose init fails is deleted at once, and a good one is
// returned autoreleased.
template <class Init> LayerColorExt* makeLayer(Init init)
{
    auto* layer = new LayerColorExt();
    if (!init(layer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

} // namespace

LayerColorExt* LayerColorExt::create()
{
    return makeLayer([](LayerColorExt* layer) { return layer->init(); });
}

LayerColorExt* LayerColorExt::create(const Color4B& color, float width, float height)
{
    return makeLayer([&](LayerColorExt* layer) { return layer->initWithColor(color, width, height); });
}

LayerColorExt* LayerColorExt::create(const Color4B& color)
{
    return makeLayer([&](LayerColorExt* layer) { return layer->initWithColor(color); });
}

bool LayerColorExt::init()
{
    return initWithColor(Color4B { 0, 0, 0, 0 });
}

bool LayerColorExt::initWithColor(const Color4B& color)
{
    // The window size goes through the squaring in setContentSize, so a 960 by 640 window gives a
    // layer of 960 by 960.
    const Size size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColorExt::initWithColor(const Color4B& color, float width, float height)
{
    if (!Layer::init())
        return false;
    m_blendFunc = { kGLSrcAlpha, kGLOneMinusSrcAlpha };
    m_rgb = { color.r, color.g, color.b };
    m_opacity = color.a;
    // The percentages must be filled before setContentSize, which multiplies them into the corner
    // positions.
    std::fill(std::begin(m_vertices), std::end(m_vertices), Point(0.f, 0.f));
    std::fill(std::begin(m_percentages), std::end(m_percentages), 1.f);
    updateColor();
    setContentSize(Size(width, height));
    setShaderProgram(ShaderCache::getInstance().programForKey(kShaderPositionColor));
    return true;
}

void LayerColorExt::setContentSize(const Size& size)
{
    // The longer side becomes the side of a square. For 200 by 100, s is 200 and r is 100, so
    // corner 0 lies at about (41.2, 19.1) with a percentage of 1 and at (70.6, 59.5) with 0.5. The
    // factors are the sines and cosines of 36 and 72 degrees.
    const float s = std::max(size.width, size.height);
    const float r = s * 0.5f;
    const float* p = m_percentages;
    // The spokes of a regular pentagon: corners 0 and 1 below the centre, 2 and 3 at its
    // sides, 4 straight up.
    m_vertices[0] = Point(r - r * 0.5877703f * p[0], r - r * 0.8090007f * p[0]);
    m_vertices[1] = Point(r + r * 0.5877703f * p[1], r - r * 0.8090007f * p[1]);
    m_vertices[2] = Point(r - r * 0.9510451f * p[2], r + r * 0.30900818f * p[2]);
    m_vertices[3] = Point(r + r * 0.9510451f * p[3], r + r * 0.30900818f * p[3]);
    m_vertices[4] = Point(r, r + r * p[4]);
    m_vertices[kCentre] = Point(r, r);
    LayerRGBA::setContentSize(Size(s, s));
}

// A value of 0 puts a corner on the centre and 1 on the full radius. Values are not clamped, so
// above 1 a corner leaves the content square.
void LayerColorExt::setPercentage(float p0, float p1, float p2, float p3, float p4)
{
    m_percentages[0] = p0;
    m_percentages[1] = p1;
    m_percentages[2] = p2;
    m_percentages[3] = p3;
    m_percentages[4] = p4;
    // Run again for the vertices; the size is already square, so it does not change.
    setContentSize(m_contentSize);
}

void LayerColorExt::setOpacity(std::uint8_t opacity)
{
    m_opacity = opacity;
    updateColor();
}

void LayerColorExt::updateColor()
{
    // Opacity is the one input here: 51 gives an alpha of 0.2 at all six points. The colours are
    // not premultiplied, which suits the source-alpha blend set in initWithColor.
    const float a = static_cast<float>(m_opacity) / 255.f;
    m_colors[0] = { 0.f, 0.f, 1.f, a };
    m_colors[1] = { 1.f, 0.f, 0.f, a };
    m_colors[2] = { 0.f, 1.f, 0.f, a };
    m_colors[3] = { 0.627451f, 0.1254902f, 0.9411765f, a };
    m_colors[4] = { 1.f, 1.f, 0.f, a };
    m_colors[kCentre] = { 1.f, 1.f, 1.f, a };
}

void LayerColorExt::draw()
{
    GLProgram* program = getShaderProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosition | gl::kVertexAttribFlagColor);
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    // With a buffer bound, GL would read the pointers below as offsets into it, so both bindings
    // are cleared first.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // A stride of 0 means tightly packed data, so a Point must stay two floats and a colour four.
    glVertexAttribPointer(gl::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_vertices);
    glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, m_colors);
    glDrawElements(GL_TRIANGLES, kIndices, GL_UNSIGNED_SHORT, m_indices);
    gl::incrementDrawCalls();
}
