#pragma once

#include "engine/scene/ColoredNode.h"
#include "engine/scene/Layer.h"

namespace engine {

// A layer with its own colour and opacity (see NodeRGBA).
class LayerRGBA : public ColoredNode<Layer> {
public:
    static LayerRGBA* create();
};

} // namespace engine
