#pragma once

#include "engine/ccb/SceneOwner.h"
#include "engine/scene/NodeRGBA.h"
#include "engine/script/ScriptHandler.h"

#include <functional>
#include <string>

namespace engine {

class LabelTTF;
class Sprite;

// One entry of a Menu: selected while a finger that began on it is inside it,
// activated when that finger lifts inside it. A disabled item is never selected.
// activate() calls the native callback, the script tap handler (given the item), then the
// bound handler (a scene file's callback: a member function of its target or a script
// function, given ("", item)).
// Positioned by its anchor point (0.5, 0.5). Main thread only.
class MenuItem : public NodeRGBA {
public:
    using Callback = std::function<void(MenuItem*)>;

    static MenuItem* create();
    bool init() override;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // Native targets are not retained: a target must outlive the item or clear it.
    void setHandler(Ref* target, const ControlHandler& handler);
    // For menus built by scripts; adopts the handler id, releasing an earlier one.
    void registerScriptTapHandler(int handler) { m_scriptTap.set(handler); }
    void unregisterScriptTapHandler() { m_scriptTap.reset(); }

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_selected; }

    // The item's bounds in its parent's space.
    Rect rect() const;
    // The class name script handlers receive the item as.
    virtual const char* scriptTypeName() const { return "MenuItem"; }

protected:
    virtual void updateImages() { }

    bool m_enabled = true;
    bool m_selected = false;

private:
    Callback m_callback;
    ScriptHandler m_scriptTap;
    Ref* m_target = nullptr;
    ControlHandler m_handler;
};

// Shows its normal, selected or disabled image node (the latter two optional: the
// normal one stands in). The item takes the normal image's size.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected = nullptr, Node* disabled = nullptr);
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return m_normal; }
    Node* getSelectedImage() const { return m_selectedImage; }
    Node* getDisabledImage() const { return m_disabled; }
    const char* scriptTypeName() const override { return "MenuItemSprite"; }

protected:
    void updateImages() override;

private:
    void replace(Node*& slot, Node* image);
    Node* m_normal = nullptr; // children
    Node* m_selectedImage = nullptr;
    Node* m_disabled = nullptr;
};

// A text item: a TrueType label, scaled up a little while selected and drawn in the
// disabled colour while disabled.
class MenuItemLabel : public MenuItem {
public:
    static constexpr float kSelectedScale = 1.2f;

    static MenuItemLabel* create(const std::string& text, const std::string& fontName, float fontSize);
    bool initWithText(const std::string& text, const std::string& fontName, float fontSize);

    void setString(const std::string& text);
    LabelTTF* getLabel() const { return m_label; }
    void setDisabledColor(const Color3B& color);
    const Color3B& getDisabledColor() const { return m_disabledColor; }
    // The label's colour while enabled.
    void setLabelColor(const Color3B& color);
    const char* scriptTypeName() const override { return "MenuItemLabel"; }

protected:
    void updateImages() override;

private:
    void fit();
    LabelTTF* m_label = nullptr; // child
    Color3B m_labelColor { 255, 255, 255 };
    Color3B m_disabledColor { 126, 126, 126 };
};

} // namespace engine
