/*
 * Opens a scene file under a node and gives scripts access to its contents. openCCBFile calls
 * readFile, which hands this node to a SceneReader as the owner; the reader-facing callbacks then
 * store named nodes in m_members and look up control callbacks in m_functions. Script functions
 * therefore have to be registered before the file is opened, while the lookups by name and the
 * animation calls are useful only afterwards. The animation manager is kept from the read and
 * serves runAnimations and the completion handler.
 */
#include "ccb/luaCCBNode.h"

#include "ccb/luaCCBLayer.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/ccb/ControlButton.h"
#include "engine/ccb/NodeLoaderLibrary.h"
#include "engine/ccb/SceneReader.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/menu/Menu.h"
#include "engine/menu/MenuItem.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/script/ScriptHandler.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/sprite/Sprite.h"

using namespace engine;

namespace {

// Shared by the typed lookups. An unknown name gives null, and so does a wrong type: spriteForName
// on a member that is a LabelTTF returns null, not a miscast pointer.
template <class T> T* member(const Dictionary* members, const char* name)
{
    if (!members || !name)
        return nullptr;
    // A member of another type would be handed to scripts under a type it does not
    // have; a script calling that type's methods would reach unrelated memory.
    return dynamic_cast<T*>(members->objectForKey(name));
}

} // namespace

// The node comes back autoreleased, so a caller who wants to keep it must retain it or add it to a
// parent. A node whose init failed has not been shared with the pool yet and is deleted directly.
luaCCBNode* luaCCBNode::create()
{
    auto* node = new luaCCBNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool luaCCBNode::init()
{
    if (!Node::init())
        return false;
    m_functions.clear();
    m_members = Dictionary::create();
    if (!m_members)
        return false;
    // This reference belongs to the node and is paired with the release in the destructor; without
    // it the dictionary could go while lookups still use it.
    m_members->retain();
    // A static switch, so it applies to control buttons in general and not just to those of this
    // node.
    ControlButton::setScriptHandlersEnabled(true);
    return true;
}

luaCCBNode::~luaCCBNode()
{
    // Null when init failed before the dictionary was made, since create() deletes such a node
    // too.
    if (m_members)
        m_members->release();
    m_functions.clear();
    if (m_animationManager) {
        // The manager may outlive this node if something else retains it, so the script handler is
        // taken off before this node's reference is given up.
        m_animationManager->unregisterScriptHandler();
        m_animationManager->release();
    }
}

// The root comes back without a parent, and the caller has to add it to keep it. The manager is
// only lent: the reader is autoreleased, so a caller who needs the manager later must retain it,
// as openCCBFile does. Pass null for manager when it is not wanted, as luaShadeCCBLayer does;
// without a root, *manager is set to null.
Node* luaCCBNode::readFile(const char* fileName, AnimationManager** manager)
{
    NodeLoaderLibrary* library = NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    // Must happen before the read, which finds loaders by class name.
    library->registerNodeLoader("luaCCBLayer", luaCCBLoader::loader());
    auto* reader = new SceneReader(library);
    reader->autorelease();
    Node* root = reader->readNodeGraphFromFile(fileName ? fileName : "", this);
    if (manager)
        *manager = root ? reader->getAnimationManager() : nullptr;
    return root;
}

bool luaCCBNode::openCCBFile(const char* fileName)
{
    // A second file would add a second root and drop the first file's manager.
    if (m_opened) {
        log("luaCCBNode: a scene file is already open, %s is not opened", fileName ? fileName : "");
        return false;
    }
    AnimationManager* manager = nullptr;
    Node* root = readFile(fileName, &manager);
    if (!root)
        return false;
    m_animationManager = manager;
    if (m_animationManager)
        m_animationManager->retain();
    setContentSize(root->getContentSize());
    addChild(root);
    // Set only on success, so a failed open can be tried again on the same node.
    m_opened = true;
    return true;
}

// The untyped lookup: it returns whatever object is stored, with no cast that could turn it into
// null.
Ref* luaCCBNode::objectForName(const char* name) const
{
    return m_members && name ? m_members->objectForKey(name) : nullptr;
}
Node* luaCCBNode::nodeForName(const char* name) const
{
    return member<Node>(m_members, name);
}
Sprite* luaCCBNode::spriteForName(const char* name) const
{
    return member<Sprite>(m_members, name);
}
Scale9Sprite* luaCCBNode::scale9SpriteForName(const char* name) const
{
    return member<Scale9Sprite>(m_members, name);
}
Layer* luaCCBNode::layerForName(const char* name) const
{
    return member<Layer>(m_members, name);
}
LayerColor* luaCCBNode::layerColorForName(const char* name) const
{
    return member<LayerColor>(m_members, name);
}
LayerGradient* luaCCBNode::layerGradientForName(const char* name) const
{
    return member<LayerGradient>(m_members, name);
}
// The engine has no scroll view or particle system among the scene-file classes; these
// give the member as a node.
Node* luaCCBNode::scrollViewForName(const char* name) const
{
    return member<Node>(m_members, name);
}
LabelTTF* luaCCBNode::labelTTFForName(const char* name) const
{
    return member<LabelTTF>(m_members, name);
}
LabelBMFont* luaCCBNode::labelBMFontForName(const char* name) const
{
    return member<LabelBMFont>(m_members, name);
}
ControlButton* luaCCBNode::controlButtonForName(const char* name) const
{
    return member<ControlButton>(m_members, name);
}
Menu* luaCCBNode::menuForName(const char* name) const
{
    return member<Menu>(m_members, name);
}
MenuItem* luaCCBNode::menuItemForName(const char* name) const
{
    return member<MenuItem>(m_members, name);
}
Node* luaCCBNode::particleForName(const char* name) const
{
    return member<Node>(m_members, name);
}

void luaCCBNode::runAnimations(const char* sequenceName, float tweenDuration)
{
    if (m_animationManager && sequenceName)
        m_animationManager->runAnimationsForSequenceNamedTweenDuration(sequenceName, tweenDuration);
}

void luaCCBNode::runAnimations(const char* sequenceName)
{
    if (m_animationManager && sequenceName)
        m_animationManager->runAnimationsForSequenceNamed(sequenceName);
}

// The result is true even when the handler was dropped, so it does not show whether the handler
// will be called. Call this after openCCBFile, when a manager can exist.
bool luaCCBNode::registerAnimFunc(int handler)
{
    if (m_animationManager) {
        m_animationManager->registerScriptHandler(handler);
    } else {
        // Nobody would ever release the reference the binding took.
        ScriptHandler unused(handler);
    }
    return true;
}

void luaCCBNode::unregisterAnimFunc()
{
    if (m_animationManager)
        m_animationManager->unregisterScriptHandler();
}

bool luaCCBNode::registerFunctionWithFuncName(const char* name, int handler)
{
    // Replacing the entry drops this node's share; a control bound to the old handler
    // keeps its own until it goes.
    m_functions[name ? name : ""] = std::make_shared<ScriptHandler>(handler);
    return true;
}

// Removes the name for later lookups only. A control that was bound while the file was read holds
// its own share and goes on calling the handler. Unknown names are ignored.
void luaCCBNode::unregisterFunctionWithFuncName(const char* name)
{
    if (!m_functions.empty() && name)
        m_functions.erase(name);
}

bool luaCCBNode::hasFunctionWithFuncName(const char* name) const
{
    return name && m_functions.count(name) != 0;
}

// Offers no C++ selector for any item; callbacks here are script functions, which
// onResolveControlSelector supplies.
SEL_MenuHandler luaCCBNode::onResolveMenuItemSelector(Ref* target, const char* name)
{
    (void)target, (void)name;
    return nullptr;
}

// Answers only for callbacks addressed to this node as owner, and the name must match exactly. An
// empty handler means nothing is bound.
ControlHandler luaCCBNode::onResolveControlSelector(Ref* target, const char* name)
{
    if (target != this || !name || !*name)
        return {};
    auto it = m_functions.find(name);
    if (it == m_functions.end())
        return {};
    ControlHandler handler;
    // Copies the shared_ptr, so the control shares ownership and the handler survives a later
    // replacement or removal in m_functions.
    handler.script = it->second;
    return handler;
}

// Returns true only when the node was stored. It uses m_members without a null check, so init must
// have succeeded, which create() ensures.
bool luaCCBNode::onAssignMember(Ref* target, const char* name, Node* node)
{
    if (target != this || !name || !*name || !node)
        return false;
    m_members->setObject(node, name);
    return true;
}

void luaCCBNode::onNodeLoaded(Node* node, NodeLoader* loader)
{
    (void)node, (void)loader;
}

// Nothing to do here: scripts hear about a finished sequence through the handler registerAnimFunc
// gives to the manager.
void luaCCBNode::completedAnimationSequenceNamed(const char* name)
{
    (void)name;
}
