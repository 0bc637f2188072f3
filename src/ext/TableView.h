#pragma once

#include "engine/scroll/ScrollView.h"
#include "engine/script/ScriptHandler.h"
#include "ext/TableCellPool.h"

namespace engine {
class LayerColor;
}

// Where index 0 of a vertically scrolling TableView sits (script constants).
enum TableViewVerticalFillOrder {
    tableViewFillTop = 0, // index 0 in the top line
    tableViewFillBottomUp = 1, // index 0 in the bottom line
};

// A scrolling grid of equal cells supplied by a script. The view holds rowsPerView x
// columnsPerView cells; only the cells of the visible lines plus one line are in use,
// the rest go back to a free list the cell source takes from with dequeueCell.
//
// Script events:
// - cell source (registerScriptTapHandler): (table, index) -> TableViewCell. A call that
//   fails, returns nothing or returns anything but a free cell (a cell shown at another
//   index, a cell belonging to another node) is logged and leaves that index empty; the
//   next fill asks again.
// - click (registerOnClickScriptTapHandler): ("began" | "ended", index, cell, x, y) with
//   the touch in screen points. "ended" only for a tap: the touch travelled less than
//   TouchTracker::kTapInches and no drag direction was decided.
// - move (registerOnMoveHandler): -1 (sideways) or 1 (up or down), once per touch, when
//   the finger has gone kDragDecisionPoints from where it began.
// - scroll (registerOnScrollHandler): (thumb scale, thumb y) after each fill of a
//   vertically scrolling table.
//
// Moves of less than kDragDecisionPoints never reach the scroll view, nor do moves
// across the scrolling axis (the direction decided first holds for the whole touch), nor
// any move while the move flag is off. Ends and cancellations always reach it, hidden or
// not, so no touch stays tracked. The table keeps itself alive across every handler call
// and re-reads its state afterwards: a handler may reload, resize or remove the table.
// Main thread only.
class TableView : public engine::ScrollView, public engine::ScrollViewDelegate {
public:
    static constexpr float kDragDecisionPoints = 20.f;
    static constexpr float kSlideInDuration = 0.3f;
    static constexpr int kSlideInTag = 0x7ab1e;
    static constexpr int kScrollBarTrackTag = 9999;
    static constexpr int kScrollBarThumbTag = 10000;
    static constexpr float kScrollBarWidth = 10.f;
    // Cells placed at most by one fill: layout parameters gone wrong in a script (billions
    // of cells across the view) would ask the cell source for each of them. The first of
    // those in sight are shown.
    static constexpr int kMaxCellsInSight = 4096;

    TableView();
    ~TableView() override;

    // At (0, 0), with its own container; null on failure.
    static TableView* createTableView(engine::Size viewSize);
    bool initWithViewSize(const engine::Size& viewSize, engine::Node* container = nullptr) override;

    virtual int getDefaultTouchPriority() const { return m_defaultTouchPriority; }
    // Used at the next registration with the touch dispatcher.
    virtual void setDefaultTouchPriority(int priority) { m_defaultTouchPriority = priority; }
    virtual engine::Point getBeginPoint() const { return m_beginPoint; }
    virtual void setBeginPoint(engine::Point point) { m_beginPoint = point; }

    // Values below 1 are taken as 1. Each updates the content size (and shows the start).
    void setLayoutParams(int rowsPerView, int columnsPerView);
    void setLayoutParamsInX(int rowsPerView);
    void setLayoutParamsInY(int columnsPerView);
    // Takes effect at reloadData. Negative counts are taken as 0.
    void setNumberOfCellsInTableView(int count);
    int getNumberOfCells() const { return m_cellCount; }
    void setVerticalFillOrder(int order);
    int getVerticalFillOrder() const { return m_fillOrder; }

    void reloadData();
    engine::TableViewCell* dequeueCell() { return m_cells.dequeue(); }
    engine::TableViewCell* cellAtIndex(unsigned index) const { return m_cells.shown(index); }
    // Shift the cells in use from index on by one and show the source's cell at index
    // (insert scrolls back to the start), or drop the cell at index and close the gap
    // (the offset stays). Indices outside [0, cell count - 1] are ignored, so the script
    // raises the count before an insert and lowers it after a remove.
    void insertCellAtIndex(unsigned index);
    void removeCellAtIndex(unsigned index);
    void updateCellAtIndex(unsigned index);

    void registerScriptTapHandler(int handler) { m_cellSource.set(handler); }
    void unregisterScriptTapHandler() { m_cellSource.reset(); }
    void registerOnClickScriptTapHandler(int handler) { m_clickHandler.set(handler); }
    void unregisterOnClickScriptTapHandler() { m_clickHandler.reset(); }
    void registerOnMoveHandler(int handler) { m_moveHandler.set(handler); }
    void unregisterOnMoveHandler() { m_moveHandler.reset(); }
    // Kept and released only: nothing is sent to it.
    void registerOnNotMoveHandler(int handler) { m_notMoveHandler.set(handler); }
    void unregisterOnNotMoveHandler() { m_notMoveHandler.reset(); }
    void registerOnScrollHandler(int handler) { m_scrollHandler.set(handler); }
    void unregisterOnScrollHandler() { m_scrollHandler.reset(); }

    void setMoveFlag(bool flag) { m_moveFlag = flag; }
    bool getMoveFlag() const { return m_moveFlag; }
    void setAnimationIn(bool animationIn) { m_animationIn = animationIn; }
    bool getAnimationIn() const { return m_animationIn; }
    void setScrollBarVisible(bool visible);

    engine::Size getCellSize() const { return m_cellSize; }
    int getLineCount() const { return m_lineCount; }
    unsigned cellsInUse() const { return m_cells.inUseCount(); }
    size_t freeCells() const { return m_cells.freeCount(); }

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override { }

    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;

private:
    bool isVertical() const { return getDirection() != engine::kScrollViewDirectionHorizontal; }
    bool hasCellSize() const { return m_cellSize.width > 0.f && m_cellSize.height > 0.f; }
    void updateContentSize();
    engine::Point offsetFromIndex(unsigned index) const;
    void setIndexForCell(unsigned index, engine::TableViewCell* cell);
    int lineAt(engine::Point point) const;
    int clampedLineAt(engine::Point point) const;
    // The cell index under a point of the container (already lowered by a cell height for
    // fill order 0), or -1.
    int touchIndexAt(engine::Point point) const;
    int touchIndex(engine::Touch* touch) const;
    void moveCellOutOfSight(engine::TableViewCell* cell);
    void recycleBeyondCount();
    void fill();
    void updateScrollBar();
    void sendClick(const char* phase, int index, engine::TableViewCell* cell, engine::Touch* touch);
    void delayInsertCell() { }

    int m_defaultTouchPriority = 0;
    engine::Point m_beginPoint;
    int m_moveDirection = 0;
    int m_columnsPerView = 1;
    int m_rowsPerView = 1;
    engine::Size m_cellSize;
    int m_cellsPerLine = 1;
    int m_lineCount = 0;
    int m_cellCount = 0;
    engine::ScriptHandler m_scrollHandler;
    engine::ScriptHandler m_cellSource;
    engine::ScriptHandler m_clickHandler;
    engine::ScriptHandler m_moveHandler;
    engine::ScriptHandler m_notMoveHandler;
    int m_fillOrder = tableViewFillTop;
    TableCellPool m_cells { "TableView" };
    int m_previousDirection = -1;
    engine::LayerColor* m_scrollBarTrack = nullptr; // children of the table
    engine::LayerColor* m_scrollBarThumb = nullptr;
    bool m_moveFlag = true;
    bool m_animationIn = false;
    // Set while the cell source or the scroll handler runs: a reload or an offset change
    // made from inside one asks neither again (it would recurse without end); the fill
    // that called it goes on with the indices still missing.
    bool m_askingSource = false;
    bool m_reportingScroll = false;
};
