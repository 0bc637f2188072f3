#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"
#include "engine/touch/TouchTracker.h"

// A horizontally paged strip: the container (the main strip) lays its items side by
// side, item i being the child with tag i, with pspace before each item; an optional
// shadow strip above it (shadow y higher) moves to the same page with its own spacing
// mspace. A finger drags the strips along x (clamped, no overscroll); on release the view
// snaps to the nearest page. Pages are 1-based: page k is the offset at which item k - 1
// starts at the leading spacing. Animated moves take |distance| / move speed seconds, or
// the fixed duration of goToItemByTagBySameTime; while one runs, and for kTailSeconds
// after it arrives, drags move nothing and page requests are dropped. Then on-move-end
// hears the current page. The follow node (behind) and the front node (in front) move
// exactly with the main strip. Nothing is clipped.
//
// Events: on-move (a single touch began on the view), on-move-end (page), on-click (each
// item under a tap, in child-list order, from a snapshot taken before the first call).
// The view is kept alive across every handler call. Touches: a targeted, non-swallowing
// handler at the layer's touch priority, taken only while the view and its ancestors are
// visible; the touch state is reset on touch cancelled, on leaving the scene, when hidden
// and when touches are disabled. Main thread only.
class StepView : public engine::Layer {
public:
    static constexpr float kTailSeconds = 0.2f;
    static constexpr float kDefaultViewSize = 200.f;
    // Action tags of the running animated moves, so that a new one replaces the last.
    static constexpr int kMoveActionTag = 0x57e9;
    static constexpr int kShadowActionTag = 0x57ea;

    StepView();
    ~StepView() override;

    static StepView* create();
    static StepView* create(engine::Size viewSize, engine::Node* container);
    bool init() override;
    bool initWithViewSize(engine::Size viewSize, engine::Node* container);

    // Points per second of animated moves without a fixed duration; 0 or less (or not a
    // number) moves at once.
    void setMoveSpeed(float speed) { m_moveSpeed = speed; }
    float getMoveSpeed() const { return m_moveSpeed; }
    void goToItemByTag(int page);
    void goToItemByTagBySameTime(int page, float seconds);

    engine::Size getViewSize() const { return m_viewSize; }
    // Also the view node's own content size (not the container's).
    void setViewSize(engine::Size size);
    engine::Node* getContainer() const { return m_container; }
    engine::Node* getFollowNode() const { return m_followNode; }
    engine::Node* getFrontNode() const { return m_frontNode; }
    engine::Node* getShadow() const { return m_shadow; }
    // Removes every child of the view and installs the strips (null container: ignored).
    void setContainer(engine::Node* container, engine::Node* shadow);

    // The container's content size (set: nothing without a container).
    void setContentSize(const engine::Size& size) override;
    const engine::Size& getContentSize() const override;
    bool isClippingToBounds() const { return m_clippingToBounds; }
    void setClippingToBounds(bool clipping) { m_clippingToBounds = clipping; }

    // Onto the view itself with anchor (0, 0), the anchor not ignored.
    void addChild(engine::Node* child) override;
    void addChild(engine::Node* child, int zOrder) override;
    void addChild(engine::Node* child, int zOrder, int tag) override;

    void setPspace(float space) { m_pspace = space; }
    void setMspace(float space) { m_mspace = space; }
    // Eases animated moves of the main strip and its companions in and out; a rate that
    // is not positive leaves them linear.
    void setEaseMove(float rate);
    void setShadowY(int y) { m_shadowY = static_cast<float>(y); }
    void setEndTag(int tag) { m_endTag = tag; }
    int getEndTag() const { return m_endTag; }
    int currentPage() const { return m_currentPage; }
    bool isAnimating() const { return m_animating; }
    bool isDragging() const { return m_touches.isDragging(); }
    bool isTouchMoved() const { return m_touches.isTouchMoved(); }

    void registorOnMove(int handler) { m_onMove.set(handler); }
    void registorOnMoveEnd(int handler) { m_onMoveEnd.set(handler); }
    void registorOnClick(int handler) { m_onClick.set(handler); }
    void unregistorOnMove() { m_onMove.reset(); }
    void unregistorOnMoveEnd() { m_onMoveEnd.reset(); }
    void unregistorOnClick() { m_onClick.reset(); }

    // Lays out node's items (tags 0 to n - 1; a missing tag is skipped) with spacing s
    // and returns the strip's size.
    engine::Size getContainerSize(engine::Node* node, float spacing);
    engine::Point minContainerOffset(engine::Node* node, float spacing) const;
    engine::Point maxContainerOffset() const { return engine::Point(0.f, 0.f); }
    void setContentOffset(engine::Point offset, bool animated);
    engine::Point getContentOffset() const;
    void setShadowOffset(engine::Point offset, bool animated);
    void setContentOffsetInDuration(engine::Point offset, float seconds);
    void moveByTag(int page);
    // Snaps to a page after a drag.
    void judgeToReDoMove();
    engine::Rect getViewRect() const;

    void setTouchEnabled(bool enabled) override;
    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;
    void onExit() override;
    void cleanup() override;
    void setVisible(bool visible) override;
    void visit() override;

private:
    void stoppedAnimatedScroll(engine::Node* node);
    // Seconds of an animated move over distance.
    float moveDuration(float distance) const;
    engine::ActionInterval* makeMove(engine::Point to, float seconds, bool eased) const;
    float pageSum(engine::Node* node, float spacing, int page) const;
    void holdNode(engine::Node*& slot, engine::Node* node);

    bool m_animating = false;
    float m_moveSpeed = 1.f;
    float m_pspace = 0.f;
    float m_mspace = 0.f;
    engine::Node* m_followNode = nullptr; // retained while held, and a child
    engine::Node* m_frontNode = nullptr; // retained while held, and a child
    bool m_ease = false;
    float m_easeRate = 0.f;
    float m_fixedDuration = 0.f;
    engine::ScriptHandler m_onMoveEnd;
    engine::ScriptHandler m_onMove;
    engine::ScriptHandler m_onClick;
    int m_currentPage = 0;
    float m_shadowY = 0.f;
    int m_endTag = 0;
    engine::Node* m_container = nullptr; // retained while held, and a child
    engine::Node* m_shadow = nullptr; // retained while held, and a child
    bool m_clippingToBounds = false;
    engine::Point m_lastDragStep;
    // Tracked touches, dragging, touch moved, the touch point (view space) and the
    // two-finger length (container space).
    engine::TouchTracker m_touches;
    engine::Size m_viewSize;
};
