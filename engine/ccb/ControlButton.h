#pragma once

#include "engine/ccb/SceneOwner.h"
#include "engine/scene/Layer.h"

#include <string>
#include <vector>

namespace engine {

class LabelTTF;
class Scale9Sprite;
class SpriteFrame;

// A push button: a stretched background and a centred title. It claims a touch that
// begins inside it (priority kControlTouchPriority, swallowing) and fires kControlEventTouchDown, then on
// the lift kControlEventTouchUpInside or ...UpOutside; a cancelled touch fires
// ...TouchCancel. Positioned by its anchor point (0.5, 0.5). Main thread only.
//
// Native targets are not retained (the target usually owns the button through its
// node tree); a target must outlive its button or remove its action.
class ControlButton : public Layer {
public:
    // Below the layers' default 0: a full-screen layer that claims every touch (a game's
    // background tap handler) would otherwise keep every button from seeing one.
    static constexpr int kControlTouchPriority = -128;

    static ControlButton* create();
    bool init() override;
    ~ControlButton() override;

    // Script handlers on controls are called only while this process-wide switch is on
    // (the script-bound scene nodes turn it on). They get ("", the button).
    static void setScriptHandlersEnabled(bool enabled);
    static bool isScriptHandlersEnabled();

    void addTargetWithAction(Ref* target, const ControlHandler& handler, unsigned events);
    void removeAllTargets() { m_actions.clear(); }
    std::size_t getTargetCount() const { return m_actions.size(); }

    void setTitle(const std::string& title);
    const std::string& getTitle() const { return m_title; }
    void setTitleColor(const Color3B& color);
    void setTitleFont(const std::string& fontName, float fontSize);
    void setBackgroundSpriteFrame(SpriteFrame* frame);
    void setBackgroundFile(const std::string& file);
    void setCapInsets(const Rect& insets);
    // Zero: the background's own size, or the title's with a margin.
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return m_preferredSize; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isHighlighted() const { return m_highlighted; }
    void setVisible(bool visible) override;

    LabelTTF* getTitleLabel() const { return m_titleLabel; }
    Scale9Sprite* getBackground() const { return m_background; }

    // Fires the actions bound to event (a snapshot, so handlers may add or remove).
    void sendActionsForControlEvents(unsigned event);

    bool touchBegan(Touch* touch, Event* event) override;
    void touchMoved(Touch* touch, Event* event) override;
    void touchEnded(Touch* touch, Event* event) override;
    void touchCancelled(Touch* touch, Event* event) override;
    void onExit() override;

private:
    struct Action {
        Ref* target;
        ControlHandler handler;
        unsigned events;
    };
    bool isTouchInside(Touch* touch) const;
    void relayout();
    void resetTouch();

    std::vector<Action> m_actions;
    std::string m_title;
    std::string m_fontName = "Arial";
    float m_fontSize = 24.f;
    Color3B m_titleColor { 255, 255, 255 };
    Size m_preferredSize;
    Rect m_capInsets;
    Scale9Sprite* m_background = nullptr; // child
    LabelTTF* m_titleLabel = nullptr; // child
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_tracking = false;
};

} // namespace engine
