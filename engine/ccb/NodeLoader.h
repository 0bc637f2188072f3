#pragma once

#include "engine/base/Ref.h"
#include "engine/ccb/SceneFile.h"
#include "engine/math/Geometry.h"

namespace engine {

class Node;
class SceneReader;

// Makes one node type from a scene file: createNode (which may read the properties it
// needs to construct the node, such as a sprite's frame), then applyProperty for each of the
// node's properties in file order. A loader returns false from applyProperty for a name
// it does not know, after asking its base loader; the reader logs such properties and
// goes on. A property of a known name but the wrong value type is logged and skipped.
class NodeLoader : public Ref {
public:
    static NodeLoader* loader();

    virtual Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader);
    // parentSize is the size positions and sizes in percent are taken against.
    virtual bool applyProperty(
        Node* node, const scenefile::Property& property, const Size& parentSize, SceneReader& reader);

protected:
    // Logs a property of the wrong type; true (handled) so it is not reported twice.
    static bool wrongType(const scenefile::Property& property);
};

class LayerLoader : public NodeLoader {
public:
    static LayerLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class LayerColorLoader : public LayerLoader {
public:
    static LayerColorLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class LayerGradientLoader : public LayerColorLoader {
public:
    static LayerGradientLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class MenuLoader : public LayerLoader {
public:
    static MenuLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

// The properties every menu item takes (enabled, its callback).
class MenuItemLoader : public NodeLoader {
public:
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class MenuItemSpriteLoader : public MenuItemLoader {
public:
    static MenuItemSpriteLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class MenuItemLabelLoader : public MenuItemLoader {
public:
    static MenuItemLabelLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class SpriteLoader : public NodeLoader {
public:
    static SpriteLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class Scale9SpriteLoader : public NodeLoader {
public:
    static Scale9SpriteLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class LabelTTFLoader : public NodeLoader {
public:
    static LabelTTFLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class LabelBMFontLoader : public NodeLoader {
public:
    static LabelBMFontLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

class ControlButtonLoader : public LayerLoader {
public:
    static ControlButtonLoader* loader();
    Node* createNode(Node* parent, const scenefile::NodeDesc& desc, SceneReader& reader) override;
    bool applyProperty(Node* node, const scenefile::Property& property, const Size& parentSize,
        SceneReader& reader) override;
};

} // namespace engine
