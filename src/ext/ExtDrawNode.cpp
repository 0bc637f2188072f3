#include "ext/ExtDrawNode.h"

#include "engine/draw/DrawNode.h"

#include <algorithm>

using namespace engine;

namespace {

const Color4F kRuleColor { 0.2f, 0.2f, 0.2f, 1.f };
const Color4F kClear { 0.f, 0.f, 0.f, 0.f };
// The line count is bounded here: the draw node keeps each rule and draws it every
// frame, and more bands than this are finer than any screen shows.
constexpr int kMaxLines = 4096;

} // namespace

ExtDrawNode* ExtDrawNode::create(const Size& size, int lines)
{
    auto* node = new ExtDrawNode();
    if (!node->init(size, lines)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool ExtDrawNode::init(const Size& size, int lines)
{
    if (!Node::init())
        return false;
    setContentSize(size);
    m_drawNode = DrawNode::create();
    if (!m_drawNode)
        return false;
    addChild(m_drawNode, 10);
    if (lines <= 1)
        return true;
    lines = std::min(lines, kMaxLines);
    const float w = size.width;
    const float h = size.height;
    const Point outline[] = { Point(0.f, 0.f), Point(0.f, h), Point(w, h), Point(w, 0.f) };
    m_drawNode->drawPolygon(outline, 4, kClear, 2.f, kRuleColor);
    for (int i = 2; i <= lines - 1; ++i) {
        const float y = static_cast<float>(i - 1) * h / static_cast<float>(lines - 1);
        drawLine(Point(0.f, y), Point(w, y), 2.f, kRuleColor);
    }
    return true;
}

void ExtDrawNode::drawLine(const Point& from, const Point& to, float width, const Color4F& color)
{
    if (!m_drawNode)
        return;
    // The degenerate polygon (from, to, to, from) outlines as one line of the border width.
    const Point line[] = { from, to, to, from };
    m_drawNode->drawPolygon(line, 4, kClear, width, color);
}
