#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The root of a drawn tree. Its content size is the director's window size and its
// anchor is the centre, positions in it are world points.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

} // namespace engine
