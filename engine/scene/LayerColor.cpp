/*
 * Draws a rectangle of one colour as a four-vertex strip read straight from the object's own
 * arrays. setContentSize() fills the positions and updateColor() the colours, so draw() only
 * submits what they left. The create() and init variants all end in the three-argument
 * initWithColor().
 */
#include "engine/scene/LayerColor.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"

#include <GLES2/gl2.h>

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

bool LayerColor::init()
{
    return initWithColor(Color4B { 0, 0, 0, 0 });
}

bool LayerColor::initWithColor(const Color4B& color)
{
    Size size = Director::getInstance()->getWinSize();
    // Goes through the virtual overload, so a subclass that overrides the sized version is reached
    // from here too.
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    if (!Layer::init())
        return false;
    m_blendFunc = { kGLSrcAlpha, kGLOneMinusSrcAlpha };
    // Written straight into the colour state, without asking a parent: displayed and own values
    // start out equal.
    m_color.realColor = m_color.displayedColor = { color.r, color.g, color.b };
    m_color.realOpacity = m_color.displayedOpacity = color.a;
    // Replaces the window size that Layer::init() has just set, and with it the corner positions.
    setContentSize(Size(width, height));
    // Needed here because the setContentSize() of this class refreshes positions only, not
    // colours.
    updateColor();
    return true;
}

// The order matters to the triangle strip: corners 0, 1, 2 make one triangle and 1, 2, 3 the
// other, together covering the rectangle.
void LayerColor::setContentSize(const Size& size)
{
    m_squareVertices[0] = { 0.f, 0.f };
    m_squareVertices[1] = { size.width, 0.f };
    m_squareVertices[2] = { 0.f, size.height };
    m_squareVertices[3] = { size.width, size.height };
    LayerRGBA::setContentSize(size);
}

void LayerColor::updateColor()
{
    // Opacity goes into alpha alone and is not multiplied into the colour; the default blend
    // function does that when drawing. White at opacity 51 becomes (1, 1, 1, 0.2) and adds 0.2 to
    // each channel.
    Color4F c { m_color.displayedColor.r / 255.f, m_color.displayedColor.g / 255.f,
        m_color.displayedColor.b / 255.f, m_color.displayedOpacity / 255.f };
    for (Color4F& corner : m_squareColors)
        corner = c;
}

void LayerColor::draw()
{
    GLProgram* program = ShaderCache::getInstance().programForKey(kShaderPositionColor);
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosition | gl::kVertexAttribFlagColor);
    // With no buffer bound, the pointers below are read as client memory; with one bound, GL would
    // take them as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(gl::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, m_squareVertices);
    glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, m_squareColors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl::incrementDrawCalls();
}

} // namespace engine
