#pragma once

#include "engine/actions/ActionTween.h"
#include "engine/scene/Layer.h"
#include "engine/touch/TouchTracker.h"

// The free scroll view: a clipped layer holding one container that scrolls vertically.
// Inside the container it can manage two more nodes (setBothContainer): an up container
// that stays put horizontally and a down container drawn under it that the finger drags
// sideways, so a table scrolls sideways beside a frozen left column while both scroll
// vertically together. A drag locks to one axis when it starts: vertical drags move the
// container, horizontal ones the down container.
//
// Values: drags start after TouchTracker::kDragStartInches (0.04375 inch) along the
// locked axis, measured from where the touch began; releases do not glide (the release
// step only decays the last drag step by 0.95 a frame and, once it is at most 1 point
// or the content is beyond its limits, relocates); relocation and animated offsets take
// kAnimationDuration (0.15 s); bounce limits reach 0.2 of the view size beyond the
// offset limits; the zoom bounds are 1.0 and 1.0, so a pinch leaves the scale at 1.0.
// The down container never bounces: its x always stays within
// [view width - down width, down left].
//
// Ownership: the container and the up and down containers are retained while held (as
// well as being children), so a script that removes one cannot leave a dangling pointer.
// Touches: a targeted handler at the layer's touch priority that does not swallow. The
// view takes touches only while it and every ancestor are visible; ends and
// cancellations are handled even while hidden, and the touch state is reset on leaving
// the scene and on setTouchEnabled(false). Sends nothing to scripts. Main thread only.
class VarnoScrollView : public engine::Layer, public engine::ActionTweenDelegate {
public:
    static constexpr float kAnimationDuration = 0.15f;
    static constexpr float kDecelerationRate = 0.95f;
    static constexpr float kStopDistance = 1.f;
    static constexpr float kBounceInsetRatio = 0.2f;
    static constexpr float kDefaultViewSize = 200.f;

    VarnoScrollView();
    ~VarnoScrollView() override;

    // 200 x 200 with its own container; null when initialisation fails.
    static VarnoScrollView* create();
    static VarnoScrollView* create(engine::Size viewSize, engine::Node* container);
    bool init() override;
    bool initWithViewSize(engine::Size viewSize, engine::Node* container);

    // Moves the container along y only (p.x is ignored); clamped to
    // [minContainerOffset().y, 0] when not bounceable. Animated: in 0.15 s, unclamped.
    void setContentOffset(engine::Point offset, bool animated = false);
    engine::Point getContentOffset() const;
    // A move-to of the container to (its current x, offset.y).
    void setContentOffsetInDuration(engine::Point offset, float duration);
    // Clamped to [min scale, max scale] (both 1.0), keeping a centre fixed.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale() const;
    void setZoomScaleInDuration(float scale, float duration);
    void updateTweenAction(float value, const std::string& key) override;
    engine::Point minContainerOffset() const;
    engine::Point maxContainerOffset() const;
    bool isNodeVisible(engine::Node* node) const;

    // The container's and its direct children's callbacks and actions; sender is unused.
    void pause(engine::Ref* sender);
    void resume(engine::Ref* sender);

    bool isDragging() const { return m_touches.isDragging(); }
    bool isTouchMoved() const { return m_touches.isTouchMoved(); }
    bool isBounceable() const { return m_bounceable; }
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    bool isClippingToBounds() const { return m_clippingToBounds; }
    void setClippingToBounds(bool clipping) { m_clippingToBounds = clipping; }

    engine::Size getViewSize() const { return m_viewSize; }
    // Also the view node's own content size (not the container's).
    void setViewSize(engine::Size size);
    engine::Node* getContainer() const { return m_container; }
    // Removes every child of the view with cleanup and takes the node as container.
    // Null is ignored; the current container is kept alive across the removal. The up
    // and down containers belonged to the old container and are forgotten (unless the
    // container stays the same).
    void setContainer(engine::Node* container);
    engine::Node* getUpContainer() const { return m_upContainer; }
    engine::Node* getDownContainer() const { return m_downContainer; }
    // Empties the container (with cleanup), then adds down and up (up drawn over down),
    // down at (downLeft, 0), up at (0, 0). Ignored when either is null or both are one
    // node; the nodes are kept alive across the emptying, so calling it again with the
    // same nodes is safe.
    void setBothContainer(engine::Node* up, engine::Node* down, float downLeft, float downWidth);

    // The container's content size; setting it also runs updateInset.
    void setContentSize(const engine::Size& size) override;
    const engine::Size& getContentSize() const override;
    void updateInset();

    // Anchor (0, 0), anchor not ignored; the container goes onto the view, anything
    // else into the container.
    void addChild(engine::Node* child) override;
    void addChild(engine::Node* child, int zOrder) override;
    void addChild(engine::Node* child, int zOrder, int tag) override;

    void setTouchEnabled(bool enabled) override;
    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;
    void onEnter() override;
    void onExit() override;
    void visit() override;

    // -1 undecided, 0 horizontal, 1 vertical (for tests and subclasses).
    int getDragAxis() const { return m_dragAxis; }

protected:
    void setDownContentOffset(engine::Point offset, bool animated);
    void setDownContentOffsetInDuration(engine::Point offset, float duration);
    void relocateContainer(bool animated);
    void relocateDownContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void downDeaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(engine::Node* node);
    engine::Rect getViewRect() const;

private:
    void setInnerContainers(engine::Node* up, engine::Node* down);
    void clearDragState();

    float m_downWidth = 0.f;
    float m_downLeft = 0.f;
    int m_dragAxis = -1;
    // A drag was under way when the view left the scene: it settles when it comes back.
    bool m_relocateOnEnter = false;
    engine::Node* m_container = nullptr; // retained while held
    engine::Node* m_upContainer = nullptr; // retained while held
    engine::Node* m_downContainer = nullptr; // retained while held
    engine::Point m_maxInset;
    engine::Point m_minInset;
    bool m_bounceable = false;
    bool m_clippingToBounds = false;
    engine::Point m_scrollDistance;
    engine::Size m_viewSize;
    float m_minScale = 1.f;
    float m_maxScale = 1.f;
    // Tracked touches, dragging, touch moved, the touch point (view space) and the pinch
    // length (container space).
    engine::TouchTracker m_touches;
};
