#pragma once

#include "engine/base/Selectors.h"

#include <memory>

namespace engine {

class Node;
class NodeLoader;
class ScriptHandler;

// Control events a scene file can bind a callback to (a bit mask in the file).
enum ControlEvent : unsigned {
    kControlEventTouchDown = 1u << 0,
    kControlEventTouchUpInside = 1u << 1,
    kControlEventTouchUpOutside = 1u << 2,
    kControlEventTouchCancel = 1u << 3,
};

using SEL_MenuHandler = void (Ref::*)(Ref* sender);
using SEL_ControlHandler = void (Ref::*)(Ref* sender, unsigned event);

// What a control calls when its event fires: a member function of the target, or a
// script function. The script handler is shared so that whoever resolved it may drop
// its own reference while a control still calls it.
struct ControlHandler {
    SEL_ControlHandler selector = nullptr;
    std::shared_ptr<const ScriptHandler> script;
    explicit operator bool() const { return selector != nullptr || script != nullptr; }
};

// Owner interfaces the SceneReader consults while it reads a file. An owner that
// implements them is asked for each callback name and member; explicit objects given
// to the reader take precedence.
class SelectorResolver {
public:
    virtual ~SelectorResolver() = default;
    virtual SEL_MenuHandler onResolveMenuItemSelector(Ref* target, const char* name) = 0;
    virtual SEL_CallFuncN onResolveCallFuncSelector(Ref* target, const char* name)
    {
        (void)target;
        (void)name;
        return nullptr;
    }
    virtual ControlHandler onResolveControlSelector(Ref* target, const char* name) = 0;
};

class MemberVariableAssigner {
public:
    virtual ~MemberVariableAssigner() = default;
    // True when the node was taken as the target's member name.
    virtual bool onAssignMember(Ref* target, const char* name, Node* node) = 0;
    // Custom properties are not part of the format yet; the default takes none.
    virtual bool onAssignCustomProperty(Ref* target, const char* name)
    {
        (void)target, (void)name;
        return false;
    }
};

class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void onNodeLoaded(Node* node, NodeLoader* loader) = 0;
};

} // namespace engine
