#pragma once

#include "engine/ccb/NodeLoader.h"
#include "engine/scene/Layer.h"

// The layer scene files name "luaCCBLayer": a plain layer.
class luaCCBLayer : public engine::Layer {
public:
    static luaCCBLayer* create();
};

// Makes luaCCBLayer nodes and applies the file's layer properties to them.
class luaCCBLoader : public engine::LayerLoader {
public:
    static luaCCBLoader* loader();
    engine::Node* createNode(
        engine::Node* parent, const engine::scenefile::NodeDesc& desc, engine::SceneReader& reader) override;
};
