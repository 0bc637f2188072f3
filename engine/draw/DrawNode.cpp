/*
 * Turns polygons, segments and dots into one growing list of coloured triangles and submits that
 * list in a single GL call each frame. Every shape ends up in addTriangle, so the list length is a
 * multiple of three. Shapes accumulate until clear() and are painted in the order they were added,
 * later ones over earlier ones.
 */
#include "engine/draw/DrawNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <utility>

namespace engine {

DrawNode* DrawNode::create()
{
    auto* node = new DrawNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool DrawNode::init()
{
    m_blendFunc = BlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
    return Node::init();
}

void DrawNode::addTriangle(const Point& a, const Point& b, const Point& c, const Color4F& color)
{
    for (const Point& p : { a, b, c })
        m_vertices.push_back(Vertex { p.x, p.y, color.r, color.g, color.b, color.a });
}

// The corners must be given in order around the outline, because the quad is split along the
// diagonal from a to c.
void DrawNode::addQuad(const Point& a, const Point& b, const Point& c, const Point& d, const Color4F& color)
{
    addTriangle(a, b, c, color);
    addTriangle(a, c, d, color);
}

void DrawNode::drawPolygon(
    const Point* vertices, unsigned count, const Color4F& fill, float borderWidth, const Color4F& border)
{
    if (!vertices || count == 0)
        return;
    // A fan from the first vertex: five vertices give three triangles. It is added before the
    // outline so that the border is painted over the fill.
    if (fill.a > 0.f && count >= 3)
        for (unsigned i = 1; i + 1 < count; ++i)
            addTriangle(vertices[0], vertices[i], vertices[i + 1], fill);
    if (borderWidth <= 0.f || border.a <= 0.f)
        return;
    // Each edge is a band of the full width; square ends overlap at the corners so the
    // outline has no notches. A degenerate polygon (a, b, b, a) thus draws a thick line.
    // An edge walked back the other way is drawn once, so a translucent line stays even.
    float half = borderWidth / 2.f;
    // Searched linearly for each edge, so the cost grows with the square of the vertex count. With
    // two vertices a and b, the closing edge from b to a is found here and skipped.
    std::vector<std::pair<Point, Point>> drawn;
    for (unsigned i = 0; i < count; ++i) {
        const Point& a = vertices[i];
        const Point& b = vertices[(i + 1) % count];
        if (a == b)
            continue;
        bool repeated = false;
        for (const auto& [p, q] : drawn)
            repeated = repeated || (p == a && q == b) || (p == b && q == a);
        if (repeated)
            continue;
        drawn.emplace_back(a, b);
        drawSegment(a, b, half, border);
    }
}

void DrawNode::drawSegment(const Point& from, const Point& to, float radius, const Color4F& color)
{
    Point d = to - from;
    float length = d.length();
    // A segment without length has no direction to build a band from, so it becomes a dot; without
    // a positive radius nothing is drawn.
    if (length <= 0.f || radius <= 0.f) {
        if (radius > 0.f)
            drawDot(from, radius, color);
        return;
    }
    // From (0, 0) to (10, 0) with radius 2, along is (2, 0) and across is (0, 2), so the quad
    // spans (-2, -2) to (12, 2): the ends reach one radius beyond the given points.
    Point along = d * (radius / length);
    Point across(-along.y, along.x);
    Point a = from - along, b = to + along;
    addQuad(a - across, b - across, b + across, a + across, color);
}

void DrawNode::drawDot(const Point& position, float radius, const Color4F& color)
{
    // Sixteen triangles around the centre, so each dot adds 48 vertices whatever its radius.
    const int segments = 16;
    for (int i = 0; i < segments; ++i) {
        float t0 = static_cast<float>(i) * 6.2831853f / segments;
        float t1 = static_cast<float>(i + 1) * 6.2831853f / segments;
        addTriangle(position, position + Point(std::cos(t0), std::sin(t0)) * radius,
            position + Point(std::cos(t1), std::sin(t1)) * radius, color);
    }
}

void DrawNode::clear()
{
    m_vertices.clear();
}

void DrawNode::draw()
{
    if (m_vertices.empty())
        return;
    GLProgram* program = ShaderCache::getInstance().programForKey(kShaderPositionColor);
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosition | gl::kVertexAttribFlagColor);
    // With no buffer bound, GL reads the attribute pointers below as client memory addresses; with
    // one bound it would take them as offsets into it. The vector must not change before
    // glDrawArrays has read it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(gl::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &m_vertices[0].x);
    glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), &m_vertices[0].r);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    gl::incrementDrawCalls();
}

} // namespace engine
