#pragma once

#include "engine/math/Geometry.h"

namespace engine {

// Implemented by nodes drawn with a blend function (colour layers, and the system's own
// colour-layer subclasses); scripts reach it as the node's blend interface.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blend) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace engine
