#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

namespace engine {
class DrawNode;
}

// A node framed by a grey outline and split by grey horizontal rules into lines - 1
// equal bands (nothing for lines <= 1; lines counts at most 4096), onto which scripts
// draw further lines. The lines live in an engine draw node, a child at z order 10. Main
// thread only.
class ExtDrawNode : public engine::Node {
public:
    static ExtDrawNode* create(const engine::Size& size, int lines);

    ExtDrawNode() = default;
    ~ExtDrawNode() override = default;

    bool init(const engine::Size& size, int lines);
    // A line of the given width (full thickness) and colour.
    void drawLine(
        const engine::Point& from, const engine::Point& to, float width, const engine::Color4F& color);
    void draw() override { Node::draw(); }

    engine::DrawNode* getDrawNode() const { return m_drawNode; }

private:
    using engine::Node::init;

    engine::DrawNode* m_drawNode = nullptr; // child
};
