/*
 * Makes the plain layers a scene file asks for by class name: luaCCBNode::readFile registers the
 * loader, and createNode returns an autoreleased layer, or null when init fails.
 */
#include "ccb/luaCCBLayer.h"

luaCCBLayer* luaCCBLayer::create()
{
    auto* layer = new luaCCBLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

luaCCBLoader* luaCCBLoader::loader()
{
    auto* loader = new luaCCBLoader();
    loader->autorelease();
    return loader;
}

engine::Node* luaCCBLoader::createNode(
    engine::Node* parent, const engine::scenefile::NodeDesc& desc, engine::SceneReader& reader)
{
    (void)parent, (void)desc, (void)reader;
    return luaCCBLayer::create();
}
