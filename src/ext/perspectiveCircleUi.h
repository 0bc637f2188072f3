#pragma once

#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"

#include <vector>

// A ring of perspective nodes seen at an angle: the items stand on an ellipse inscribed in
// the content size, the front item (current) at angle 0, which is the left end unless
// setAngle turns the ring. A horizontal drag turns the ring, stepping current each time the
// drag has gone one item's arc; on release it snaps (0.2 s slides) to the nearest item, a
// drag of more than an eighth of an arc counting as one step. Taps report the tag of the
// item under the finger. Touches are taken only inside the touch rectangle (the layer's
// origin, setTouchSize), once one is set.
//
// Items are retained while held and must stay children of the carousel; one that is
// removed from it is dropped at the next placement. Main thread only.
class perspectiveCircleUi : public engine::Layer {
public:
    // A native tap listener; nothing in the system installs one.
    class touchObserver {
    public:
        virtual ~touchObserver() = default;
        virtual void onTap(perspectiveCircleUi* carousel) = 0;
    };

    static perspectiveCircleUi* create(const engine::Size& size);
    ~perspectiveCircleUi() override;
    using engine::Layer::init;
    bool init(const engine::Size& size);

    // Appends node and adds it as a child; positions change at the next showCard.
    void addPersNode(engine::Node* node);
    void setRevers(bool reverse) { m_reverse = reverse; }
    bool getRevers() const { return m_reverse; }
    // Degrees, brought into -360..360; positions change at the next showCard.
    void setAngle(float degrees);
    // Sets the shared vanishing point.
    void setVPoint(const engine::Point& point);
    void setTouchSize(const engine::Size& size) { m_touchSize = size; }
    int getCurrentShow() const { return m_current; }
    // current = n clamped to 0..count (count wraps to 0), then the items slide there.
    void setCurrentShow(int n);

    // Each replaces (and releases) the handler it held.
    void registorOnMove(int handler) { m_moveHandler.set(handler); }
    void unregistorOnMove() { m_moveHandler.reset(); }
    void registorOnClick(int handler) { m_clickHandler.set(handler); }
    void unregistorOnClick() { m_clickHandler.reset(); }

    // Places every item: slides of 0.2 s when animating, at once otherwise.
    void showCard(bool animate);
    // Not owned.
    void setObserver(touchObserver* observer) { m_observer = observer; }

    int getItemCount() const { return static_cast<int>(m_items.size()); }
    engine::Node* getItem(int index) const;
    float getDragOffset() const { return m_dragOffset; }

    void onEnter() override;
    // Leaving the scene, hiding and disabling touches drop a drag in progress.
    void onExit() override;
    void setVisible(bool visible) override;
    void setTouchEnabled(bool enabled) override;
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    // Forgets items that are no longer children (and releases them).
    void dropStrayItems();
    void updateStep();
    void sendMove(int value);
    void tapAt(const engine::Point& world);
    void resetGesture();

    std::vector<engine::Node*> m_items; // retained
    touchObserver* m_observer = nullptr;
    engine::ScriptHandler m_moveHandler;
    engine::ScriptHandler m_clickHandler;
    int m_current = 0;
    float m_dragOffset = 0.f;
    bool m_moved = false;
    bool m_tracking = false;
    float m_radius = 0.f;
    double m_step = 0.0; // radians between neighbours
    float m_ratio = 0.f;
    bool m_reverse = false;
    float m_angleOffset = 0.f;
    engine::Size m_touchSize;
};
