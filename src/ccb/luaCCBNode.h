#pragma once

#include "engine/ccb/AnimationManager.h"
#include "engine/ccb/SceneOwner.h"
#include "engine/scene/Node.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
class ControlButton;
class Dictionary;
class Layer;
class LayerColor;
class LayerGradient;
class Menu;
class MenuItem;
class LabelBMFont;
class LabelTTF;
class Scale9Sprite;
class ScriptHandler;
class Sprite;
} // namespace engine

// A node that opens one scene file as its child and makes it reachable from scripts:
// members the file gives its owner by name, control callbacks bound to the script
// functions registered under their names before the file is opened, and the file's
// timelines. Menu item callbacks bind the same way as control callbacks; their handlers
// get ("", item). Main thread only.
//
// Owns its handlers (shared with the controls that call them, so a handler replaced
// after the file is open stays alive for the control bound to it), the members
// dictionary (retained) and the file's animation manager (retained).
class luaCCBNode : public engine::Node,
                   public engine::SelectorResolver,
                   public engine::MemberVariableAssigner,
                   public engine::NodeLoaderListener,
                   public engine::AnimationManagerDelegate {
public:
    static luaCCBNode* create();
    bool init() override;
    ~luaCCBNode() override;

    // False (the node stays empty) when the file cannot be read or yields no root, or
    // when this node has already opened a file.
    virtual bool openCCBFile(const char* fileName);
    bool isOpened() const { return m_opened; }

    // Members by name: null for an unknown name or (typed forms) for a member that is
    // not of that type.
    engine::Ref* objectForName(const char* name) const;
    engine::Node* nodeForName(const char* name) const;
    engine::Sprite* spriteForName(const char* name) const;
    engine::Scale9Sprite* scale9SpriteForName(const char* name) const;
    engine::Layer* layerForName(const char* name) const;
    engine::LayerColor* layerColorForName(const char* name) const;
    engine::LayerGradient* layerGradientForName(const char* name) const;
    engine::Node* scrollViewForName(const char* name) const;
    engine::LabelTTF* labelTTFForName(const char* name) const;
    engine::LabelBMFont* labelBMFontForName(const char* name) const;
    engine::ControlButton* controlButtonForName(const char* name) const;
    engine::Menu* menuForName(const char* name) const;
    // Any kind of item (MenuItemSprite, MenuItemLabel).
    engine::MenuItem* menuItemForName(const char* name) const;
    engine::Node* particleForName(const char* name) const;

    // Without an open file (or its manager) these do nothing.
    void runAnimations(const char* sequenceName, float tweenDuration);
    void runAnimations(const char* sequenceName);
    // Adopts handler as the manager's completion handler (called with the sequence's
    // name); with no file open the handler is released at once.
    bool registerAnimFunc(int handler);
    void unregisterAnimFunc();
    engine::AnimationManager* getAnimationManager() const { return m_animationManager; }

    // Adopts handler under the callback name, releasing an earlier one (unless a
    // control of the open file still calls it).
    bool registerFunctionWithFuncName(const char* name, int handler);
    void unregisterFunctionWithFuncName(const char* name);
    bool hasFunctionWithFuncName(const char* name) const;

    // Reader-facing.
    engine::SEL_MenuHandler onResolveMenuItemSelector(engine::Ref* target, const char* name) override;
    engine::ControlHandler onResolveControlSelector(engine::Ref* target, const char* name) override;
    bool onAssignMember(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;
    void completedAnimationSequenceNamed(const char* name) override;

protected:
    // Reads fileName with this node as owner; null when no root results. The
    // library knows "luaCCBLayer".
    engine::Node* readFile(const char* fileName, engine::AnimationManager** manager);

    bool m_opened = false;

private:
    engine::Dictionary* m_members = nullptr;
    std::map<std::string, std::shared_ptr<engine::ScriptHandler>> m_functions;
    engine::AnimationManager* m_animationManager = nullptr;
};
