#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A node that draws itself and its children only inside a rectangle of its own space
// (a scissor clip, no stencil). Unlike the system's ClipNode the rectangle follows the
// node's scale and the scales of its ancestors; rotation is not followed (the clip stays
// axis-aligned). With clipping disabled it visits as a plain node. Main thread only.
class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return m_region; }
    // A negative width or height counts as 0: nothing is drawn.
    void setClippingRegion(const Rect& clippingRegion);
    bool isClippingEnabled() const { return m_enabled; }
    void setClippingEnabled(bool enabled) { m_enabled = enabled; }

    void visit() override;

private:
    Rect m_region;
    bool m_enabled = true;
};

} // namespace engine
