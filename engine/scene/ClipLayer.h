#pragma once

#include "engine/scene/Layer.h"

namespace engine {

// A layer that draws itself and its children only inside its own rectangle (its
// bounding box in world points, so position, anchor and scale move the window). Nests
// inside other clipped widgets. Main thread only.
class ClipLayer : public Layer {
public:
    static ClipLayer* create(const Size& size);
    bool initWithSize(const Size& size);

    void setClippingEnabled(bool enabled) { m_clipping = enabled; }
    bool isClippingEnabled() const { return m_clipping; }
    Rect getClipRect() const;

    void visit() override;

private:
    bool m_clipping = true;
};

} // namespace engine
