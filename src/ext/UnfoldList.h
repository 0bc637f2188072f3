#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptHandler.h"
#include "engine/touch/TargetedTouchDelegate.h"
#include "engine/touch/TouchTracker.h"

#include <string>
#include <vector>

namespace engine {
class LayerColor;
class ScrollView;
} // namespace engine

class UnfoldListDataSource;
class UnfoldListItem;

// The unfolding list: an engine scroll view (vertical) whose container holds the
// headers stacked from the top with a gap above, between and below them. The scroll view
// scrolls by itself; the list only recognises taps: a tap on a header toggles it, folds
// every other header, calls the click handler with the header's tag, re-stacks the list
// and scrolls so that the header's top sits one gap below the view's top (never past the
// end of the list). A vertical drag past TouchTracker::kDragStartInches is never a tap.
// Taps and drawing use the view rectangle without its top kTopInset points.
//
// Headers are found by their tag (scripts give each header a distinct non-zero tag);
// the list holds them retained. Touches: a targeted, non-swallowing handler at priority
// kTouchPriority, registered while the list is in the scene; the touch state is reset on
// touch cancelled, on leaving the scene and when the list is hidden. Main thread only.
class UnfoldList : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr float kDefaultGap = 10.f;
    static constexpr float kTopInset = 10.f;
    static constexpr int kTouchPriority = 1;

    UnfoldList();
    ~UnfoldList() override;

    // Null when initialisation fails. clickHandler is adopted (released with the list).
    static UnfoldList* create(UnfoldListDataSource* dataSource, const char* name, float gap,
        engine::Size size, int clickHandler, bool animate);
    virtual bool init(
        UnfoldListDataSource* dataSource, const char* name, float gap, engine::Size size, int clickHandler);
    using engine::Node::init;

    // Total height and the headers' positions from their current heights.
    void regetSize();
    // Re-stacks, then (tag non-zero) scrolls to the header with that tag.
    void setItemsPosition(int tag);
    // Folds every header but the one with tag, tells the click handler, re-stacks.
    void refresh(int tag);
    // Offers the touch to every header; the tag of the last that took it, or -1.
    int touchItems(engine::Touch* touch);

    void registorOnClick(int handler) { m_clickHandler.set(handler); }
    void unregistorOnClick() { m_clickHandler.reset(); }
    void setAniMove(bool animate) { m_animateNextMove = animate; }
    bool isAniMove() const { return m_animateNextMove; }
    // The source is not owned; its owner clears it before going away.
    void setDataSource(UnfoldListDataSource* dataSource) { m_dataSource = dataSource; }

    float getTotalHeight() const { return m_totalHeight; }
    float getGap() const { return m_gap; }
    engine::Size getViewSize() const { return m_viewSize; }
    engine::ScrollView* getScrollView() const { return m_scrollView; }
    engine::Node* getContainer() const;
    const std::vector<UnfoldListItem*>& getHeaders() const { return m_headers; }
    bool isTouchMoved() const { return m_touches.isTouchMoved(); }
    unsigned trackedTouchCount() const { return m_touches.count(); }

    // World rectangle of the view less its top kTopInset points.
    engine::Rect getViewRect() const;

    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;

    void onEnter() override;
    void onExit() override;
    void setVisible(bool visible) override;
    void visit() override;

private:
    void registerTouches();
    void unregisterTouches();
    UnfoldListItem* headerByTag(int tag) const;
    void clearHeaders();

    engine::ScriptHandler m_clickHandler;
    bool m_animateNextMove = false;
    UnfoldListDataSource* m_dataSource = nullptr;
    std::vector<UnfoldListItem*> m_headers; // retained, in data-source order
    float m_totalHeight = 0.f;
    engine::TouchTracker m_touches;
    float m_gap = kDefaultGap;
    engine::Size m_viewSize;
    bool m_clipping = false;
    engine::ScrollView* m_scrollView = nullptr; // a child
    engine::LayerColor* m_container = nullptr; // the scroll view's container
    bool m_registered = false;
};
