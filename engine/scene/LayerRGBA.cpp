/*
 * Builds an autoreleased LayerRGBA and hands back null when init() reports failure.
 */
#include "engine/scene/LayerRGBA.h"

namespace engine {

LayerRGBA* LayerRGBA::create()
{
    auto* layer = new LayerRGBA();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

} // namespace engine
