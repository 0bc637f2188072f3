/*
 * Turns compiled scene data into a node tree. The file and byte entry points both end in
 * readNodeGraph, which has readNode walk the parsed descriptions recursively with one loader per
 * node class. During that walk loaders can come back through fail and resolveControlSelector, so
 * the owner, root and failure reason live in members that are reset before it starts. Member
 * assignment, the listener call for the root and autoplay follow in that order, only after the
 * walk succeeds.
 */
#include "engine/ccb/SceneReader.h"

#include "engine/base/Log.h"
#include "engine/ccb/AnimationManager.h"
#include "engine/ccb/NodeLoader.h"
#include "engine/ccb/NodeLoaderLibrary.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"

namespace engine {

SceneReader::SceneReader(NodeLoaderLibrary* library, MemberVariableAssigner* assigner,
    SelectorResolver* resolver, NodeLoaderListener* listener)
    : m_library(library)
    , m_assigner(assigner)
    , m_resolver(resolver)
    , m_listener(listener)
{
    // Only the library is retained; the assigner, resolver and listener are plain pointers that
    // must stay valid for as long as reads use them.
    if (m_library)
        m_library->retain();
}

SceneReader::~SceneReader()
{
    if (m_animationManager)
        m_animationManager->release();
    if (m_library)
        m_library->release();
}

Node* SceneReader::readNodeGraphFromFile(const std::string& fileName, Ref* owner)
{
    std::size_t size = 0;
    FileData data = FileUtils::getInstance()->getFileData(fileName, "rb", &size);
    if (!data) {
        log("scene file %s: cannot read the file", fileName.c_str());
        return nullptr;
    }
    return readNodeGraphFromData(data.get(), size, owner, Director::getInstance()->getWinSize(), fileName);
}

Node* SceneReader::readNodeGraphFromData(
    const unsigned char* data, std::size_t size, Ref* owner, const Size& parentSize, const std::string& label)
{
    scenefile::Document doc;
    std::string error;
    if (!scenefile::parse(data, size, doc, error)) {
        log("scene file %s: %s", label.c_str(), error.c_str());
        return nullptr;
    }
    return readNodeGraph(doc, owner, parentSize, label);
}

Node* SceneReader::readNodeGraph(
    const scenefile::Document& doc, Ref* owner, const Size& parentSize, const std::string& label)
{
    // A refusal here, like a parse error before it, leaves the previous read's manager and root in
    // place; a failure during the walk clears both.
    if (!m_library) {
        log("scene file %s: no node-loader library", label.c_str());
        return nullptr;
    }
    if (m_animationManager)
        m_animationManager->release();
    m_animationManager = AnimationManager::create();
    m_animationManager->retain();
    m_animationManager->setSequences(doc.sequences);
    m_owner = owner;
    m_root = nullptr;
    m_failure.clear();
    m_doc = &doc;
    m_members.clear();

    Node* root = readNode(doc.root, nullptr, parentSize);
    m_doc = nullptr;
    // Both tests are needed: a loader can call fail from createNode and still return a node, and
    // with no properties to apply readNode would carry on to the end.
    if (!root || !m_failure.empty()) {
        log("scene file %s: %s", label.c_str(), m_failure.empty() ? "no root node" : m_failure.c_str());
        m_animationManager->release();
        m_animationManager = nullptr;
        m_root = nullptr;
        m_members.clear();
        return nullptr;
    }
    // Members only after the whole tree stands, so a file that fails part-way hands its
    // owner nothing.
    for (const auto& [desc, node] : m_members)
        assignMember(*desc, node);
    m_members.clear();
    NodeLoaderListener* listener = m_listener ? m_listener : dynamic_cast<NodeLoaderListener*>(owner);
    if (listener)
        listener->onNodeLoaded(root, m_library->getNodeLoader(doc.root.className));
    if (doc.autoplay >= 0)
        m_animationManager->runAnimationsForSequenceId(doc.autoplay);
    return root;
}

// Keeps the first reason, so a later failure cannot hide the one that started it.
void SceneReader::fail(const std::string& reason)
{
    if (m_failure.empty())
        m_failure = reason;
}

Node* SceneReader::readNode(const scenefile::NodeDesc& desc, Node* parent, const Size& parentSize)
{
    NodeLoader* loader = m_library->getNodeLoader(desc.className);
    if (!loader) {
        fail("unknown node class \"" + desc.className + "\"");
        return nullptr;
    }
    Node* node = loader->createNode(parent, desc, *this);
    if (!node) {
        fail("cannot create a node of class \"" + desc.className + "\"");
        return nullptr;
    }
    // Set on the first node, before its properties, so a callback aimed at the document root
    // already resolves while the root itself is being filled in.
    if (!m_root)
        m_root = node;
    for (const auto& property : desc.properties) {
        // An unknown property is only logged and the read goes on; a reason recorded through fail
        // ends it.
        if (!loader->applyProperty(node, property, parentSize, *this))
            log("scene file: unknown property \"%s\" on a %s", property.name.c_str(), desc.className.c_str());
        if (!m_failure.empty())
            return nullptr;
    }
    if (desc.memberTarget != scenefile::Target::None)
        m_members.emplace_back(&desc, node);
    for (const auto& timeline : desc.timelines)
        m_animationManager->addTimeline(node, timeline, parentSize);
    // Read after this node's properties, so children measure percentages against the size those
    // gave it.
    const Size childParent = node->getContentSize();
    for (const auto& childDesc : desc.children) {
        Node* child = readNode(childDesc, node, childParent);
        if (!child)
            return nullptr;
        // Passes on the z-order the child already has, so one set by its properties survives.
        node->addChild(child, child->getZOrder());
    }
    // Runs after the children are done, so nested nodes hear of their loading before their parents
    // do.
    if (auto* own = dynamic_cast<NodeLoaderListener*>(node))
        own->onNodeLoaded(node, loader);
    return node;
}

void SceneReader::assignMember(const scenefile::NodeDesc& desc, Node* node)
{
    // The assigner falls back to the owner even when the target is the root, so without an
    // explicit assigner a null owner means nothing is assigned.
    Ref* target = desc.memberTarget == scenefile::Target::Owner ? m_owner : m_root;
    MemberVariableAssigner* assigner
        = m_assigner ? m_assigner : dynamic_cast<MemberVariableAssigner*>(m_owner);
    if (target && assigner)
        assigner->onAssignMember(target, desc.memberName.c_str(), node);
}

ControlHandler SceneReader::resolveControlSelector(
    scenefile::Target target, const std::string& name, Ref*& targetObject)
{
    // targetObject is set even when the handler comes back empty, so callers must test the
    // handler.
    targetObject = target == scenefile::Target::Owner ? m_owner : static_cast<Ref*>(m_root);
    SelectorResolver* resolver = m_resolver ? m_resolver : dynamic_cast<SelectorResolver*>(m_owner);
    if (!resolver || !targetObject)
        return {};
    return resolver->onResolveControlSelector(targetObject, name.c_str());
}

} // namespace engine
