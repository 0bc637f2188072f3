#pragma once

#include "engine/scene/ColoredNode.h"
#include "engine/scene/Node.h"

namespace engine {

// A node with its own colour and opacity, kept apart from the displayed (inherited)
// ones. Cascading to children is off by default.
class NodeRGBA : public ColoredNode<Node> {
public:
    static NodeRGBA* create();
};

} // namespace engine
