#pragma once

#include "engine/base/Ref.h"
#include "engine/ccb/SceneFile.h"
#include "engine/ccb/SceneOwner.h"
#include "engine/math/Geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {

class AnimationManager;
class Node;
class NodeLoaderLibrary;

// Reads a compiled scene file into a node tree. While it reads, members go to the
// member assigner, callback names to the selector resolver and finished nodes to the
// node-loaded listener: the ones given here, or else the owner when it implements the
// interface. The timelines go to the reader's animation manager, which starts the
// file's autoplay sequence.
//
// A file that is unreadable, malformed, or names a node class the library does not
// know gives one log line "scene file <name>: <reason>" and a null root; nothing of it
// is kept. Main thread only.
class SceneReader : public Ref {
public:
    explicit SceneReader(NodeLoaderLibrary* library, MemberVariableAssigner* assigner = nullptr,
        SelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    ~SceneReader() override;

    // The name goes through the search paths. Positions in percent of the root's parent
    // are taken against the window size.
    Node* readNodeGraphFromFile(const std::string& fileName, Ref* owner);
    Node* readNodeGraphFromData(const unsigned char* data, std::size_t size, Ref* owner,
        const Size& parentSize, const std::string& label);
    Node* readNodeGraph(
        const scenefile::Document& doc, Ref* owner, const Size& parentSize, const std::string& label);

    // The manager of the last file read (retained by the reader until it goes).
    AnimationManager* getAnimationManager() const { return m_animationManager; }
    Ref* getOwner() const { return m_owner; }
    Node* getRootNode() const { return m_root; }

    // Used by loaders for callbacks (target Owner or DocumentRoot).
    ControlHandler resolveControlSelector(
        scenefile::Target target, const std::string& name, Ref*& targetObject);
    // Loader failures inside a node end the read with this reason.
    void fail(const std::string& reason);

private:
    Node* readNode(const scenefile::NodeDesc& desc, Node* parent, const Size& parentSize);
    void assignMember(const scenefile::NodeDesc& desc, Node* node);

    NodeLoaderLibrary* m_library; // retained
    MemberVariableAssigner* m_assigner;
    SelectorResolver* m_resolver;
    NodeLoaderListener* m_listener;
    AnimationManager* m_animationManager = nullptr; // retained
    Ref* m_owner = nullptr;
    Node* m_root = nullptr;
    std::string m_failure;
    const scenefile::Document* m_doc = nullptr;
    std::vector<std::pair<const scenefile::NodeDesc*, Node*>> m_members; // assigned once the tree stands
};

} // namespace engine
