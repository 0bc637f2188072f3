#pragma once

#include "ccb/luaCCBNode.h"
#include "engine/touch/TargetedTouchDelegate.h"

// A pop-up panel from a scene file: placed where the file puts its root, it claims (and
// swallows, at priority 1) every touch inside the root's rectangle while it is in the
// running scene and shown (with its ancestors), and lets the others pass. Full screen:
// the layer takes the window size and claims every touch. Keeps no animation manager.
// Main thread only.
class luaShadeCCBLayer : public luaCCBNode, public engine::TargetedTouchDelegate {
public:
    static luaShadeCCBLayer* create();
    ~luaShadeCCBLayer() override;

    bool openCCBFile(const char* fileName) override;
    bool openCCBFile(const char* fileName, bool fullScreen);

    // Takes effect at the next entering of the scene.
    void setIsTouchEnabled(bool enabled) { m_touchEnabled = enabled; }
    bool getIsTOuchEnabled() const { return m_touchEnabled; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    bool isRegisteredForTouches() const { return m_registered; }

    bool isTouchInside(engine::Touch* touch) const;

    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void onEnter() override;
    void onExit() override;

private:
    void unregisterTouches();

    bool m_touchEnabled = true;
    bool m_fullScreen = false;
    // Whether the dispatcher holds this layer: the touch-enabled flag may have changed
    // since it was registered.
    bool m_registered = false;
    engine::Node* m_root = nullptr; // child
};
