#pragma once

#include "engine/actions/ActionTween.h"
#include "engine/scene/Layer.h"
#include "engine/scroll/ScrollViewDelegate.h"
#include "engine/touch/TouchTracker.h"

namespace engine {

// Which way a ScrollView's content follows a drag. The numbers are the script
// constants kScrollViewDirectionNone ... kScrollViewDirectionBoth.
enum ScrollViewDirection {
    kScrollViewDirectionNone = -1, // drags move nothing (touches are still claimed)
    kScrollViewDirectionHorizontal = 0,
    kScrollViewDirectionVertical = 1,
    kScrollViewDirectionBoth = 2,
};

// A layer holding one content node, the container, drawn clipped to the view rectangle
// and dragged by touch. The content offset is the container's position in the view's
// space: (0, 0) shows the container's lower-left corner at the view's lower-left corner,
// and offsets go negative as the content scrolls up or to the left.
//
// Values (fixed here, the model every scroll widget of the game follows):
// - a drag starts once the finger has travelled TouchTracker::kDragStartInches
//   (0.04375 inch) along the view's direction (the length of the move for Both); the
//   move that passes the threshold moves nothing, later moves move the content 1:1;
// - a release does not glide unless setGlides(true): the release step decays the last
//   drag step by kDecelerationRate (0.95) each frame and, once it is at most
//   kStopDistance (1 point) on both axes or the content is beyond its limits, relocates;
// - relocation and every animated offset or zoom take kAnimationDuration (0.15 s);
// - bounce: the content may be dragged up to kBounceInsetRatio (0.2) of the view size
//   beyond its limits and comes back when released; off, offsets are clamped;
// - zoom bounds 1.0 and 1.0 until setMinScale / setMaxScale change them;
// - bounce and clipping are on after init; direction Both.
//
// Content shorter or narrower than the view sits at the view's top-left corner: that is
// where min/max offsets clamp when the content does not fill the view.
//
// Touches: a targeted handler at the layer's touch priority that does NOT swallow, so
// handlers after it (a table's cells, an unfolding list) still see the touches it claims.
// A touch is claimed when the view and every ancestor are visible, no drag has started
// yet and fewer than two touches are tracked, and it lands inside the view rectangle.
// One finger drags; a second finger that lands before the drag starts turns the touch
// into a pinch (zoom, about the fingers' midpoint); a finger that lands once the drag has
// started is refused. The touch state is reset on touch cancelled, on leaving the scene
// and on setTouchEnabled(false), and ended touches are dropped at every touch began, so
// the view never stays stuck refusing touches.
//
// Building on it (table views, paging views, lists):
// - derive from ScrollView first and ScrollViewDelegate second, call setDelegate(this) in
//   initWithViewSize after ScrollView::initWithViewSize, and fill cells from
//   scrollViewDidScroll, which every change of the offset reaches;
// - override the touch callbacks and call these for the scrolling: touchBegan's answer
//   is the claim; touchTracker() exposes the tracked touches (count 1 while dragging),
//   isDragging / isTouchMoved and the touch point in the view's space, so a tap can be
//   told from a drag with TouchTracker::pointsToInches and kTapInches;
// - put scroll bars and other fixed parts on the view with addChildToView; addChild
//   puts content into the container;
// - override registerWithTouchDispatcher for another priority, keeping it non-swallowing
//   when widgets behind must still see the touches.
// Main thread only.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    static constexpr float kAnimationDuration = 0.15f;
    static constexpr float kDecelerationRate = 0.95f;
    static constexpr float kStopDistance = 1.f;
    static constexpr float kBounceInsetRatio = 0.2f;
    static constexpr float kDefaultViewWidth = 200.f;
    static constexpr float kDefaultViewHeight = 200.f;
    // Action tags of the animated offset and zoom, so that a new one replaces the last.
    static constexpr int kAnimatedOffsetTag = 0x5c011;
    static constexpr int kAnimatedZoomTag = 0x5c012;

    ScrollView();
    ~ScrollView() override;

    // A 200 x 200 view with its own container.
    static ScrollView* create();
    // container may be null: the view then makes a plain layer as its container.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool init() override;
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    // --- offsets ----------------------------------------------------------------------
    // Plain: places the container (clamped to the limits when not bounceable) and tells
    // the delegate. Animated: setContentOffsetInDuration(offset, kAnimationDuration).
    virtual void setContentOffset(const Point& offset, bool animated = false);
    Point getContentOffset() const;
    // A move-to of the container (unclamped); the delegate hears of every frame of it and
    // of its end. A new animated move, or a drag that starts, stops the running one.
    // A duration of 0 or less sets the offset at once.
    void setContentOffsetInDuration(const Point& offset, float duration);
    // Sets the offset, then runs the release step, so the content settles as after a drag.
    void setContentOffsetScrolling(const Point& offset, bool animated);
    // (view width - content width × scale x, view height - content height × scale y).
    Point minContainerOffset() const;
    // (0, 0).
    Point maxContainerOffset() const;

    // --- zoom -------------------------------------------------------------------------
    // Clamped to [min scale, max scale], keeping the pinch midpoint (or the view's centre)
    // where it is on screen; nothing when the clamped scale is the current one.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale() const;
    // A tween of "zoomScale" on the view; 0 or less zooms at once.
    void setZoomScaleInDuration(float scale, float duration);
    void setMinScale(float scale) { m_minScale = scale; }
    float getMinScale() const { return m_minScale; }
    void setMaxScale(float scale) { m_maxScale = scale; }
    float getMaxScale() const { return m_maxScale; }
    void updateTweenAction(float value, const std::string& key) override;

    // Whether the node's bounding box (in the container's space) meets the visible part
    // of the container.
    bool isNodeVisible(Node* node) const;

    // --- layout -------------------------------------------------------------------------
    Size getViewSize() const { return m_viewSize; }
    // Also the view node's own content size (not the container's); recomputes the bounce
    // limits.
    virtual void setViewSize(const Size& size);
    Node* getContainer() const { return m_container; }
    // Replaces the container (null is ignored, the current one is kept as it is). Only
    // the old container leaves the view: children added with addChildToView stay.
    void setContainer(Node* container);
    // The container's content size; setting it recomputes the bounce limits.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    // Bounce limits: the offset limits widened by kBounceInsetRatio of the view size.
    void updateInset();

    ScrollViewDirection getDirection() const { return m_direction; }
    virtual void setDirection(ScrollViewDirection direction) { m_direction = direction; }
    ScrollViewDelegate* getDelegate() const { return m_delegate; }
    // Not retained: a delegate that goes away first must clear it.
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }

    bool isBounceable() const { return m_bounceable; }
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    bool isClippingToBounds() const { return m_clippingToBounds; }
    void setClippingToBounds(bool clipping) { m_clippingToBounds = clipping; }
    // Whether a release moves the content on by its decaying last step (off by default).
    bool isGlides() const { return m_glides; }
    void setGlides(bool glides) { m_glides = glides; }

    bool isDragging() const { return m_touches.isDragging(); }
    bool isTouchMoved() const { return m_touches.isTouchMoved(); }

    // Content goes into the container, with anchor (0, 0) and the anchor not ignored;
    // the container itself (when it is not yet a child) goes onto the view.
    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    // Onto the view node itself, over or under the clipped content (scroll bars).
    void addChildToView(Node* child, int zOrder, int tag);

    // The container's and its direct children's callbacks and actions. sender is unused.
    void pause(Ref* sender);
    void resume(Ref* sender);

    // --- touches, drawing ---------------------------------------------------------------
    void setTouchEnabled(bool enabled) override;
    void registerWithTouchDispatcher() override;
    bool touchBegan(Touch* touch, Event* event) override;
    void touchMoved(Touch* touch, Event* event) override;
    void touchEnded(Touch* touch, Event* event) override;
    void touchCancelled(Touch* touch, Event* event) override;
    void onEnter() override;
    void onExit() override;
    void visit() override;

    // The view rectangle in world points (scales of the view and its ancestors applied).
    Rect getViewRect() const;

protected:
    // Runs as the view comes back into a scene that it left in the middle of a drag (whose
    // end never came): puts the content back within its limits.
    virtual void settleCutShortDrag();
    TouchTracker& touchTracker() { return m_touches; }
    const TouchTracker& touchTracker() const { return m_touches; }
    // The last applied drag step, in the view's space.
    const Point& getScrollDistance() const { return m_scrollDistance; }

    // Brings the offset back within the limits (animated: in kAnimationDuration).
    void relocateContainer(bool animated);
    // The per-frame release step.
    void deaccelerateScrolling(float dt);
    // Per-frame watcher while an animated move runs; reports did-scroll.
    void performedAnimatedScroll(float dt);
    // End of an animated move.
    void stoppedAnimatedScroll(Node* node);

    void notifyDidScroll();
    void notifyDidZoom();

private:
    // Offset within [min, max] per axis, content that does not fill the view at the
    // top-left corner.
    Point clampOffset(const Point& offset) const;
    void stopAnimatedScroll();

    Node* m_container = nullptr; // retained, and a child of the view
    ScrollViewDelegate* m_delegate = nullptr;
    ScrollViewDirection m_direction = kScrollViewDirectionBoth;
    Size m_viewSize;
    Point m_maxInset;
    Point m_minInset;
    Point m_scrollDistance;
    float m_minScale = 1.f;
    float m_maxScale = 1.f;
    float m_pinchStartScale = 1.f;
    bool m_bounceable = true;
    bool m_clippingToBounds = true;
    bool m_glides = false;
    // A drag was under way when the view left the scene: it settles when it comes back.
    bool m_relocateOnEnter = false;
    TouchTracker m_touches;
};

} // namespace engine
