/*
 * Draws points, lines, rectangles and polygons immediately, with one GL draw call each. The public
 * functions reduce their shape to a list of x, y pairs and hand it to drawArrays, which sets up
 * the program, blending and vertex pointer every time. The draw colour and line width are shared
 * file-level state that persists between calls and frames until changed or reset, though the solid
 * shapes take their colour as an argument.
 */
#include "engine/draw/DrawPrimitives.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"

#include <GLES2/gl2.h>

#include <vector>

namespace engine::draw {

namespace {

Color4F s_color { 1.f, 1.f, 1.f, 1.f };
float s_lineWidth = 1.f;

void drawArrays(GLenum mode, const float* xy, int count, const Color4F& color)
{
    GLProgram* program = ShaderCache::getInstance().programForKey(kShaderPositionUColor);
    if (!program || count <= 0)
        return;
    program->use();
    program->setUniformsForBuiltins();
    program->setUniform4f(program->getUniformLocation("u_color"), color.r, color.g, color.b, color.a);
    gl::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosition);
    // Unbinding makes GL read xy as a client memory address. The coordinates are consumed by the
    // draw call, so callers may pass a local array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(gl::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, xy);
    // Line width is GL state that other code may have changed, so it is set again before each line
    // draw; filled shapes do not depend on it.
    if (mode == GL_LINES || mode == GL_LINE_LOOP || mode == GL_LINE_STRIP)
        glLineWidth(s_lineWidth);
    glDrawArrays(mode, 0, count);
    gl::incrementDrawCalls();
}

// Copies the points into tightly packed floats, which is what the zero stride in drawArrays
// expects, whatever the layout of Point.
std::vector<float> flatten(const Point* vertices, unsigned count)
{
    std::vector<float> xy;
    xy.reserve(count * 2);
    for (unsigned i = 0; i < count; ++i) {
        xy.push_back(vertices[i].x);
        xy.push_back(vertices[i].y);
    }
    return xy;
}

} // namespace

void setDrawColor4B(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Maps 0 to 255 onto 0 to 1: 51 becomes 0.2.
    s_color = Color4F { r / 255.f, g / 255.f, b / 255.f, a / 255.f };
}

void setDrawColor4F(float r, float g, float b, float a)
{
    s_color = Color4F { r, g, b, a };
}

Color4F getDrawColor()
{
    return s_color;
}

void setLineWidth(float width)
{
    // glLineWidth rejects zero and negative widths, so those fall back to 1.
    s_lineWidth = width > 0.f ? width : 1.f;
}

void drawPoint(const Point& point)
{
    // A one-pixel square: point sprites need a size the position-only program lacks.
    Point square[4] = { point, point + Point(1, 0), point + Point(1, 1), point + Point(0, 1) };
    drawSolidPoly(square, 4, s_color);
}

void drawLine(const Point& from, const Point& to)
{
    const float xy[] = { from.x, from.y, to.x, to.y };
    drawArrays(GL_LINES, xy, 2, s_color);
}

void drawRect(const Point& origin, const Point& destination)
{
    // The corners run around the rectangle, so the two points may be any pair of opposite corners.
    Point corners[4]
        = { origin, Point(destination.x, origin.y), destination, Point(origin.x, destination.y) };
    drawPoly(corners, 4, true);
}

void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color)
{
    Point corners[4]
        = { origin, Point(destination.x, origin.y), destination, Point(origin.x, destination.y) };
    drawSolidPoly(corners, 4, color);
}

void drawPoly(const Point* vertices, unsigned count, bool closed)
{
    if (!vertices || count < 2)
        return;
    std::vector<float> xy = flatten(vertices, count);
    // A line loop adds the edge from the last point back to the first; a strip leaves it open.
    drawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, xy.data(), static_cast<int>(count), s_color);
}

void drawSolidPoly(const Point* vertices, unsigned count, const Color4F& color)
{
    if (!vertices || count < 3)
        return;
    std::vector<float> xy = flatten(vertices, count);
    // The fan spreads from the first vertex, so a concave outline can be filled outside its edges.
    drawArrays(GL_TRIANGLE_FAN, xy.data(), static_cast<int>(count), color);
}

void resetPrimitiveState()
{
    s_color = Color4F { 1.f, 1.f, 1.f, 1.f };
    s_lineWidth = 1.f;
}

} // namespace engine::draw
