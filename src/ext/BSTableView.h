#pragma once

#include "engine/scroll/ScrollView.h"
#include "ext/TableCellPool.h"

#include <vector>

class BSTableView;

enum BSTableViewVerticalFillOrder {
    kBSTableViewFillTopDown = 0, // index 0 at the top
    kBSTableViewFillBottomUp = 1, // index 0 at the bottom
};

// What a BSTableView shows: the count, each cell's size and the cell for an index.
class BSTableViewDataSource {
public:
    virtual ~BSTableViewDataSource() = default;
    virtual engine::Size tableCellSizeForIndex(BSTableView* table, unsigned index)
    {
        (void)index;
        return cellSizeForTable(table);
    }
    virtual engine::Size cellSizeForTable(BSTableView*) { return engine::Size(); }
    virtual engine::TableViewCell* tableCellAtIndex(BSTableView* table, unsigned index) = 0;
    virtual unsigned numberOfCellsInTableView(BSTableView* table) = 0;
};

// What a BSTableView tells: scrolling, taps, page changes, highlight and recycling. The
// table keeps itself alive across each call, so a delegate may remove it.
class BSTableViewDelegate : public engine::ScrollViewDelegate {
public:
    void scrollViewDidZoom(engine::ScrollView*) override { }
    virtual void tableCellTouched(BSTableView* table, engine::TableViewCell* cell) = 0;
    virtual void pageChanged(BSTableView* table, int page) = 0;
    virtual void tableCellHighlight(BSTableView*, engine::TableViewCell*) { }
    virtual void tableCellUnhighlight(BSTableView*, engine::TableViewCell*) { }
    virtual void tableCellWillRecycle(BSTableView*, engine::TableViewCell*) { }
};

// A paged table on the engine scroll view: cells of the sizes the data source gives,
// the visible range in use and the rest recycled, and a one-finger drag that ends
// docking at a whole page (w = cell width): the next or previous page when the drag
// covered at least w / 3, else the page docked at last, never past the last page. The
// docking animation takes the docking move speed (0.15 s).
//
// Neither the data source nor the delegate is owned: an owner that goes first clears
// them (setDataSource(nullptr), setTableDelegate(nullptr)). Touch ends and
// cancellations always clear the touch state, hidden or not, and a touched cell is
// always unhighlighted once its touch is over. Main thread only.
class BSTableView : public engine::ScrollView, public engine::ScrollViewDelegate {
public:
    static constexpr float kDefaultDockingMoveSpeed = 0.15f;
    // Cells laid out at most: every reload measures each cell and keeps its position, so
    // a count gone wrong in a script (billions) would take the memory and the time of
    // the device. Cells beyond these are never shown.
    static constexpr unsigned kMaxCells = 1u << 20;

    BSTableView();
    ~BSTableView() override;

    static BSTableView* create(
        BSTableViewDataSource* dataSource, engine::Size viewSize, engine::Size cellSize, float cellsInLine);
    static BSTableView* create(BSTableViewDataSource* dataSource, engine::Size viewSize,
        engine::Node* container, engine::Size cellSize, float cellsInLine);
    bool initWithViewSize(const engine::Size& viewSize, engine::Node* container = nullptr) override;

    virtual bool getBLockCurrenPage() const { return m_lockCurrentPage; }
    virtual void setBLockCurrenPage(bool lock) { m_lockCurrentPage = lock; }
    virtual engine::Point getBeginPoint() const { return m_beginPoint; }
    virtual void setBeginPoint(engine::Point point) { m_beginPoint = point; }
    virtual float getDockingPos() const { return m_dockingPos; }
    virtual void setDockingPos(float position) { m_dockingPos = position; }
    virtual float getDockingMoveSpeed() const { return m_dockingMoveSpeed; }
    virtual void setDockingMoveSpeed(float seconds) { m_dockingMoveSpeed = seconds; }
    virtual float getDraggingTime() const { return m_draggingTime; }
    virtual void setDraggingTime(float seconds) { m_draggingTime = seconds; }
    virtual bool getMovedEnd() const { return m_movedEnd; }
    virtual void setMovedEnd(bool movedEnd) { m_movedEnd = movedEnd; }
    virtual engine::Size getCellSize() const { return m_cellSize; }
    virtual void setCellSize(engine::Size size) { m_cellSize = size; }
    virtual float getCellNumAline() const { return m_cellsInLine; }
    virtual void setCellNumAline(float cells) { m_cellsInLine = cells; }
    virtual float getCellCount() const { return m_cellCount; }
    virtual void setCellCount(float count) { m_cellCount = count; }

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override { }

    BSTableViewDataSource* getDataSource() const { return m_dataSource; }
    void setDataSource(BSTableViewDataSource* source) { m_dataSource = source; }
    BSTableViewDelegate* getTableDelegate() const { return m_tableDelegate; }
    void setTableDelegate(BSTableViewDelegate* delegate) { m_tableDelegate = delegate; }
    void setVerticalFillOrder(BSTableViewVerticalFillOrder order);
    BSTableViewVerticalFillOrder getVerticalFillOrder() const { return m_fillOrder; }
    // Moves of the current touch scroll the table (every touch began sets it again).
    void setCanMoved(bool canMove) { m_canMove = canMove; }
    bool getCanMoved() const { return m_canMove; }

    void reloadData();
    engine::TableViewCell* dequeueCell() { return m_cells.dequeue(); }
    engine::TableViewCell* cellAtIndex(unsigned index) const { return m_cells.shown(index); }
    void updateCellAtIndex(unsigned index);
    unsigned cellsInUse() const { return m_cells.inUseCount(); }

    // Docks at the page next to the current one (forward: to the right), or, with page
    // non-zero, towards that page; sets and returns the docking position.
    float calAdjacentDockingPosByPos(bool forward, int page);
    // Shows the page at once and reports it.
    void setCurrentView(int page);
    // Whole pages of the content, at least 1 (w = cell width; 0 when w is 0).
    int pageCount() const;

    void update(float dt) override;
    bool touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    void touchEnded(engine::Touch* touch, engine::Event* event) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event) override;
    void onExit() override;
    void setTouchEnabled(bool enabled) override;

protected:
    void settleCutShortDrag() override;

private:
    bool isHorizontal() const { return getDirection() == engine::kScrollViewDirectionHorizontal; }
    unsigned count() const;
    void updateCellPositions();
    void updateContentSize();
    engine::Point offsetFromIndex(unsigned index) const;
    void setIndexForCell(unsigned index, engine::TableViewCell* cell);
    int searchIndex(engine::Point offset) const;
    int indexFromOffset(engine::Point offset) const;
    void moveCellOutOfSight(engine::TableViewCell* cell);
    void forgetTouchedCell();
    void clearTouchState();
    void reportPage();

    bool m_lockCurrentPage = false;
    engine::Point m_beginPoint;
    float m_dockingPos = 0.f;
    float m_dockingMoveSpeed = kDefaultDockingMoveSpeed;
    float m_draggingTime = 0.f;
    bool m_movedEnd = false;
    engine::Size m_cellSize;
    float m_cellsInLine = 0.f;
    float m_cellCount = 0.f;
    bool m_canMove = false;
    engine::TableViewCell* m_touchedCell = nullptr; // retained while set
    BSTableViewVerticalFillOrder m_fillOrder = kBSTableViewFillBottomUp;
    std::vector<float> m_cellPositions;
    TableCellPool m_cells { "BSTableView" };
    BSTableViewDataSource* m_dataSource = nullptr;
    BSTableViewDelegate* m_tableDelegate = nullptr;
    int m_previousDirection = -1;
    // Set while the data source gives a cell or the delegate hears of a scroll: a reload
    // or offset change made from inside does not call them again (no endless recursion).
    bool m_askingSource = false;
    bool m_reportingScroll = false;
};
