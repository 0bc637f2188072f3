#pragma once

#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"
#include "engine/script/tolua/ScriptLists.h"
#include "engine/touch/TouchTracker.h"

#include <unordered_map>
#include <vector>

// A ring menu: its children sit on a flat ellipse, the one at 90 degrees in front,
// drawn largest and on top. A horizontal swipe spins the ring (0.25 degree per point
// per step, at most 25), the spin decays by 0.85 a step after release, and once it is
// below 1 degree a step the ring eases (0.1 s) so that the front item stands at 90
// degrees; the move-end handler then gets that item. A tap on one of the front-half
// items calls the click handler with its tag and the item. Every child carries an angle
// kept by the menu; reloadData assigns them (children added later start at the back,
// 270 degrees).
//
// Steps run every kStepInterval seconds. Touches (menus made by create(size) only): a
// swallowing targeted handler at priority 1 while the menu is in the scene; the touch
// is dropped (no click) when cancelled, on leaving the scene, when hidden and when
// touches are disabled. The top node is retained while it is the top node. Handlers may
// destroy the menu: it keeps itself alive across each call. Main thread only.
class CircleMenu : public engine::Layer {
public:
    static constexpr float kStepInterval = 0.0167f;
    static constexpr float kSwipeThreshold = 10.f;
    static constexpr float kEaseDuration = 0.1f;
    static constexpr int kLabelTag = 99;
    static constexpr float kBackAngle = 270.f;

    CircleMenu() = default;
    ~CircleMenu() override;

    // Takes touches (priority 1, swallowing) while in the scene.
    static CircleMenu* create(engine::Size size);
    // Adds the items as children in order; takes no touches.
    static CircleMenu* create(const engine::NodeList& items, engine::Size size);
    using engine::Layer::init;
    virtual bool init(const engine::NodeList& items, engine::Size size);
    virtual bool init(engine::Size size);

    virtual float getNoFocusOpacity() const { return m_noFocusOpacity; }
    virtual void setNoFocusOpacity(float opacity) { m_noFocusOpacity = opacity; }
    virtual float getItemScaleA() const { return m_itemScaleA; }
    virtual void setItemScaleA(float a) { m_itemScaleA = a; }
    virtual float getItemScaleB() const { return m_itemScaleB; }
    virtual void setItemScaleB(float b) { m_itemScaleB = b; }

    // Null is ignored.
    void addComponent(engine::Node* node);
    // Start angles for every child, then the spin step (re)starts.
    void reloadData();
    void setScaleFactor(float factor) { m_scaleFactor = factor; }
    // Rotation bounded to |accumulated| < offset (as an integer); mode > 2 shifts the
    // start layout by one item at the next reloadData.
    void setLockOffset(float offset, int mode);
    void unLockOffset();
    engine::Node* getTopNode() const { return m_topNode; }

    // The spin step and the easing step.
    void update(float dt) override;
    void updateAngel(float dt);

    void registerHandler(int handler) { m_clickHandler.set(handler); }
    void unRegisterHandler() { m_clickHandler.reset(); }
    void registerMoveHandler(int handler) { m_moveHandler.set(handler); }
    void unRegisterMoveHandler() { m_moveHandler.reset(); }
    void registerMoveEndHandler(int handler) { m_moveEndHandler.set(handler); }
    void unRegisterMoveEndHandler() { m_moveEndHandler.reset(); }

    static bool sortOnDepth(const engine::Node* a, const engine::Node* b);
    void easeStop(engine::Node* item);
    // Rotates every child by delta degrees and places, scales and orders them.
    void updateComponent(float delta);

    // The angle of a child (the back angle when it has none yet).
    float angleOf(engine::Node* child);
    float getSpeed() const { return m_speed; }
    bool isTouching() const { return m_touching; }

    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;
    void onExit() override;
    void setVisible(bool visible) override;
    void setTouchEnabled(bool enabled) override;

private:
    void restartSpin();
    void setTopNode(engine::Node* node);
    engine::Node* frontItem() const;
    void dropTouch();
    // The slot of a child's angle; created (retaining the child) when missing.
    float& angleSlot(engine::Node* child);
    void forgetAngles();

    float m_noFocusOpacity = 0.6f;
    float m_itemScaleA = 15.f;
    float m_itemScaleB = 50.f;
    bool m_touching = false;
    float m_speed = 0.f;
    float m_maxSpeed = 25.f;
    float m_dragFactor = 0.25f;
    float m_damping = 0.85f;
    engine::Point m_previousTouch;
    engine::Point m_currentTouch;
    float m_easeDelta = 0.f;
    float m_easeTime = 0.f;
    float m_scaleFactor = 1.f;
    bool m_moved = false;
    engine::Node* m_topNode = nullptr; // retained while it is the top node
    float m_lockOffset = 0.f;
    float m_accumulated = 0.f;
    int m_lockMode = 2;
    bool m_locked = false;
    engine::ScriptHandler m_clickHandler;
    engine::ScriptHandler m_moveHandler;
    engine::ScriptHandler m_moveEndHandler;
    // Angles by child; each key is retained, so no address is reused while it is known.
    std::unordered_map<engine::Node*, float> m_angles;
    // Reused every step: the children in depth order.
    std::vector<engine::Node*> m_sorted;
    engine::TouchTracker m_touches;
};
