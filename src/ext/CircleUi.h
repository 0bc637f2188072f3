#pragma once

#include "engine/base/Array.h"
#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"
#include "engine/touch/TouchTracker.h"
#include "ext/CircleUiPageDelegate.h"

#include <map>

// The dragging-time threshold (seconds) a touch must be down before drags move items.
constexpr float SCROLLRATE = 0.01f;

// A horizontal carousel of equal items, three across inside a clipped view, whose row
// wraps around: the item leaving one end comes back at the other. A release snaps one
// item left or right (0.2 s slide) when the drag went at least a fifth of an item, or
// back into place otherwise, and reports the new page; a tap reports each child under
// it. Items scale and grey with their distance from the view's centre once
// setScaleChild has been called; the carousel is hidden until that pass first runs.
//
// Slots: every item's tag is its slot 0..total+1 (slots 1..total are the home places,
// 0 and total+1 one step beyond the ends); the items fill either 1..total or 0..total-1.
// Page p shows item p in slot 1.
//
// Touches: single-touch at priority 0, swallowing. One gesture at a time; a touch is
// refused while a snap slide runs. The gesture is dropped (items put back on their
// slots, touches accepted again) on touch cancelled (with a slide back), on leaving the
// scene, when hidden and when touches are disabled. Handlers (move, click, page) may
// destroy the carousel: it keeps itself alive across each call and checks afterwards
// whether the gesture is still the one it was handling. Items are retained. Main thread.
class CircleUi : public engine::Layer {
public:
    static constexpr float kSlideDuration = 0.2f;

    CircleUi();
    ~CircleUi() override;

    static CircleUi* create(engine::Size size);
    using engine::Layer::init;
    bool init(engine::Size size);

    // Lays the items out (non-nodes and items with a parent are skipped) and adds them
    // as children at z-order 1. Returns the item count.
    int addPersNodes(engine::Array* items, engine::Size per);
    void setTouchSize(engine::Size size) { m_touchSize = size; }
    void setScaleChild(float a, float b);

    void registorOnMove(int handler) { m_moveHandler.set(handler); }
    void registorOnClick(int handler) { m_clickHandler.set(handler); }
    void registorOnPage(int handler) { m_pageHandler.set(handler); }
    void unregistorOnMove() { m_moveHandler.reset(); }
    void unregistorOnClick() { m_clickHandler.reset(); }
    void unregistorOnPage() { m_pageHandler.reset(); }

    // Shows page (1..total) without animation and reports it. Neighbouring pages move
    // by one slot; farther pages jump as moveToIndex does. Out of range: nothing.
    void setPage(int page);
    // Jumps to page index (1..total) without reporting it; with animate the target item
    // slides in. An index outside 1..total is refused.
    void moveToIndex(int index, bool animate = false);
    // true locks: drags call the move handler but move nothing and do not snap.
    void setCanMove(bool lock) { m_moveLock = lock; }
    bool getCanMove() const { return m_moveLock; }

    void touchMove(float dx);
    void moveByTag(engine::Node* node, int delta, int ordinal, bool animate = true);
    void moveForPrepare(engine::Node* node);
    void checkPoint(float dt);
    void update(float dt) override;
    engine::Rect getViewRect() const;
    void beforeDraw();
    void afterDraw();
    void visit() override;

    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;
    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;
    void setTouchEnabled(bool enabled) override;

    int judgeMoveTag(int slot, int delta) const;
    // The first item (in item order) in the slot; null when none.
    engine::Node* getNodeByTag(int slot) const;
    void fillNodes(bool right);
    void doMove(float releaseX);
    void makeScaleAndColor();
    bool touchInSize(engine::Touch* touch) const;

    CircleUiPageDelegate* getPageDelegate() const { return m_pageDelegate; }
    void setPageDelegate(CircleUiPageDelegate* delegate) { m_pageDelegate = delegate; }
    float getDraggingTime() const { return m_draggingTime; }
    void setDraggingTime(float time) { m_draggingTime = time; }
    int getPageIndex() const { return m_pageIndex; }
    void setPageIndex(int index) { m_pageIndex = index; }
    bool getIsTouchEnded() const { return m_touchEnded; }
    void setIsTouchEnded(bool ended) { m_touchEnded = ended; }
    bool getClippingToBounds() const { return m_clippingToBounds; }
    void setClippingToBounds(bool clipping) { m_clippingToBounds = clipping; }
    bool getScissorRestored() const { return m_scissorRestored; }
    void setScissorRestored(bool restored) { m_scissorRestored = restored; }
    engine::Size getPerSize() const { return m_perSize; }
    void setPerSize(engine::Size size) { m_perSize = size; }
    engine::Size getViewSize() const { return m_viewSize; }
    void setViewSize(engine::Size size) { m_viewSize = size; }
    int getTotalNums() const { return m_totalNums; }
    void setTotalNums(int total) { m_totalNums = total; }
    bool getMovePos() const { return m_movePos; }
    void setMovePos(bool movePos) { m_movePos = movePos; }
    bool getLastMoveOver() const { return m_lastMoveOver; }
    void setLastMoveOver(bool over) { m_lastMoveOver = over; }
    // The page last reported (1..total).
    int getReportedPage() const { return m_reportedPage; }
    bool isMoved() const { return m_moved; }

    // The outer clip rectangle saved while drawing; scripts may read and write it.
    engine::Rect m_tParentScissorRect;

private:
    void reportPage();
    // Drops the gesture: the touch, the drag flags and any slide; items back on their
    // slots and touches accepted again.
    void resetGesture();
    void placeAtSlot(engine::Node* item, int slot);

    CircleUiPageDelegate* m_pageDelegate = nullptr;
    float m_draggingTime = 0.f;
    int m_pageIndex = 1;
    bool m_touchEnded = true;
    bool m_clippingToBounds = true;
    bool m_scissorRestored = false;
    bool m_scalePassScheduled = false;
    bool m_revealed = false;
    float m_scaleA = 0.f;
    float m_scaleB = 0.f;
    int m_reportedPage = 1;
    bool m_moveLock = false;
    engine::Array* m_items; // retained
    bool m_dragStartCaptured = false;
    engine::Point m_dragStart;
    std::map<int, engine::Point> m_slots;
    engine::ScriptHandler m_moveHandler;
    engine::ScriptHandler m_clickHandler;
    engine::ScriptHandler m_pageHandler;
    engine::Point m_previousTouch;
    bool m_firstMovePending = true;
    bool m_timing = false;
    bool m_moved = false;
    engine::Size m_touchSize;
    engine::Size m_perSize;
    engine::Size m_viewSize;
    int m_totalNums = 0;
    bool m_movePos = false;
    bool m_lastMoveOver = true;
    engine::Point m_step;
    engine::Point m_touchStart;
    float m_lastDelta = 0.f;
    // The one touch of the gesture (retained while followed).
    engine::TouchTracker m_touches;
    // Counts gestures and resets, so that code after a handler call can tell whether
    // the handler ended or replaced the gesture it was called for.
    unsigned m_gesture = 0;
};
