/*
 * Builds an autoreleased NodeRGBA and hands back null when init() reports failure.
 */
#include "engine/scene/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create()
{
    auto* node = new NodeRGBA();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

} // namespace engine
