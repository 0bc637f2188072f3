#pragma once

#include "engine/scene/Node.h"

#include <vector>

namespace engine {

// A node that keeps the shapes drawn into it (in its own coordinates) and draws them all
// every frame in one call. Main thread only.
class DrawNode : public Node {
public:
    static DrawNode* create();
    bool init() override;

    // A filled polygon with an outline borderWidth points thick, centred on the edges.
    // A fully transparent fill draws only the outline; a zero width or transparent border
    // draws only the fill. The polygon may be concave only when the fill is transparent.
    void drawPolygon(
        const Point* vertices, unsigned count, const Color4F& fill, float borderWidth, const Color4F& border);
    // A segment of the given radius (half its thickness) with square ends.
    void drawSegment(const Point& from, const Point& to, float radius, const Color4F& color);
    void drawDot(const Point& position, float radius, const Color4F& color);
    void clear();

    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // Vertices waiting to be drawn (tests, statistics).
    std::size_t getVertexCount() const { return m_vertices.size(); }

    void draw() override;

private:
    struct Vertex {
        float x, y;
        float r, g, b, a;
    };
    void addTriangle(const Point& a, const Point& b, const Point& c, const Color4F& color);
    void addQuad(const Point& a, const Point& b, const Point& c, const Point& d, const Color4F& color);

    std::vector<Vertex> m_vertices; // triangles
    BlendFunc m_blendFunc { 0x0302, 0x0303 }; // straight alpha: colours are not premultiplied
};

} // namespace engine
