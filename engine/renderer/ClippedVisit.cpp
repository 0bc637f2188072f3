/*
 * Draws a node and its children inside a scissor rectangle, and works out such a rectangle from a
 * node's place and scale in the world. The matrix push and the clip are opened before the children
 * are visited and closed in reverse order.
 */
#include "engine/renderer/ClippedVisit.h"

#include "engine/math/MatrixStack.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/ScissorClip.h"
#include "engine/scene/Node.h"

namespace engine {

void visitClipped(Node* node, const Rect& worldRect)
{
    if (!node || !node->isVisible())
        return;
    QuadBatch::Scope scope;
    MatrixStack& stack = MatrixStack::modelView();
    stack.push();
    node->transform();
    ScissorClip clip;
    clip.begin(worldRect);
    // Drawing may remove nodes: the list is walked by index and each child kept alive
    // across its visit.
    const auto& list = node->getChildren()->data();
    // The index carries over between the loops: with z-orders -2, -1, 0, 3 the first stops at 2,
    // the node draws, and the second visits 0 and 3.
    std::size_t i = 0;
    for (; i < list.size(); ++i) {
        auto* child = static_cast<Node*>(list[i]);
        if (child->getZOrder() >= 0)
            break;
        child->retain();
        child->visit();
        child->release();
    }
    node->draw();
    for (; i < list.size(); ++i) {
        auto* child = static_cast<Node*>(list[i]);
        child->retain();
        child->visit();
        child->release();
    }
    clip.end();
    stack.pop();
}

Rect scaledViewRect(const Node* node, const Size& viewSize)
{
    Point origin = node->convertToWorldSpace(Point(0.f, 0.f));
    float scaleX = 1.f, scaleY = 1.f;
    for (const Node* p = node; p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // With width 100, scaleX -2 and origin.x 300, the origin moves to 100 and the width becomes
    // 200.
    if (scaleX < 0.f) {
        origin.x += viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.f) {
        origin.y += viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin, Size(viewSize.width * scaleX, viewSize.height * scaleY));
}

} // namespace engine
