/*
 * Keeps a map from class name to loader and holds one reference for each entry, so a registered
 * loader stays alive while a name maps to it. Names are matched exactly, and registering a taken
 * name swaps the loader behind it, which lets a caller override a standard one. Lookups hand out
 * the stored pointer without adding a reference.
 */
#include "engine/ccb/NodeLoaderLibrary.h"

#include "engine/ccb/NodeLoader.h"

namespace engine {

NodeLoaderLibrary* NodeLoaderLibrary::create()
{
    auto* library = new NodeLoaderLibrary();
    library->autorelease();
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary()
{
    NodeLoaderLibrary* library = create();
    library->registerDefaultNodeLoaders();
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary()
{
    // One release per entry: a loader registered under two names was retained twice.
    for (auto& entry : m_loaders)
        entry.second->release();
}

void NodeLoaderLibrary::registerDefaultNodeLoaders()
{
    registerNodeLoader("Node", NodeLoader::loader());
    registerNodeLoader("Layer", LayerLoader::loader());
    registerNodeLoader("LayerColor", LayerColorLoader::loader());
    registerNodeLoader("LayerGradient", LayerGradientLoader::loader());
    registerNodeLoader("Menu", MenuLoader::loader());
    registerNodeLoader("MenuItemSprite", MenuItemSpriteLoader::loader());
    registerNodeLoader("MenuItemLabel", MenuItemLabelLoader::loader());
    registerNodeLoader("Sprite", SpriteLoader::loader());
    registerNodeLoader("Scale9Sprite", Scale9SpriteLoader::loader());
    registerNodeLoader("LabelTTF", LabelTTFLoader::loader());
    registerNodeLoader("LabelBMFont", LabelBMFontLoader::loader());
    registerNodeLoader("ControlButton", ControlButtonLoader::loader());
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& className, NodeLoader* loader)
{
    if (!loader)
        return;
    loader->retain(); // before the release below: the same loader may be registered again
    // When the name is taken, emplace leaves the old entry alone and returns it, so its loader can
    // be released and replaced in place.
    auto [it, inserted] = m_loaders.emplace(className, loader);
    if (!inserted) {
        it->second->release();
        it->second = loader;
    }
}

void NodeLoaderLibrary::unregisterNodeLoader(const std::string& className)
{
    auto it = m_loaders.find(className);
    if (it == m_loaders.end())
        return;
    // The entry holds the pointer, so it is released before the erase.
    it->second->release();
    m_loaders.erase(it);
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const std::string& className) const
{
    auto it = m_loaders.find(className);
    return it == m_loaders.end() ? nullptr : it->second;
}

} // namespace engine
