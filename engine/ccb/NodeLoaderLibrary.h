#pragma once

#include "engine/base/Ref.h"

#include <map>
#include <string>

namespace engine {

class NodeLoader;

// Class name -> loader. The default library knows "Node", "Layer", "LayerColor",
// "Sprite", "Scale9Sprite", "LabelTTF", "LabelBMFont" and "ControlButton"; a game adds
// its own class names (registering a name again replaces its loader). Retains loaders.
class NodeLoaderLibrary : public Ref {
public:
    // A fresh library with the standard loaders, auto-released.
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    static NodeLoaderLibrary* create();
    ~NodeLoaderLibrary() override;

    void registerDefaultNodeLoaders();
    void registerNodeLoader(const std::string& className, NodeLoader* loader);
    void unregisterNodeLoader(const std::string& className);
    // Null when the name is unknown.
    NodeLoader* getNodeLoader(const std::string& className) const;

private:
    std::map<std::string, NodeLoader*> m_loaders;
};

} // namespace engine
