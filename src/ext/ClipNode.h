#pragma once

#include "engine/scene/Node.h"

// A plain node that draws its children only inside a view-size rectangle whose lower-left
// corner is the node's own origin: a window around content that must not spill out. The
// rectangle ignores scale (the node's and its ancestors'): a scaled clip node scales its
// content but keeps its window. It nests: inside another clip (a scroll view, another
// clip node) the window is the intersection of both, and the outer clip is in force
// again for whatever is drawn after this node. Handles no touches. Main thread only.
class ClipNode : public engine::Node {
public:
    static constexpr float kDefaultViewSize = 600.f;

    ClipNode() = default;
    ~ClipNode() override = default;

    // Null when initialisation fails.
    static ClipNode* create(engine::Size viewSize);
    // initWithViewSize(600 x 600).
    bool init() override;
    bool initWithViewSize(engine::Size viewSize);

    engine::Size getViewSize() const { return m_viewSize; }
    // Also the node's own content size.
    void setViewSize(engine::Size size);

    void visit() override;

protected:
    // (the node's (0, 0) in world space, view size), unscaled.
    engine::Rect getViewRect() const;

private:
    engine::Size m_viewSize;
};
