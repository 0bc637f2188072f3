#pragma once

#include "engine/scene/Node.h"
#include "engine/script/ScriptHandler.h"
#include "ext/BSTableView.h"

// A horizontally paged list for scripts: a node holding one BSTableView of equal pages,
// its data source and delegate, forwarding to script handlers:
// - cell source (registerScriptTapHandler): (free cell or nil, index) -> TableViewCell;
//   a failing call or anything but a usable cell is logged and leaves the page empty
//   (asked again at the next fill);
// - page (registPageCallBackHandler): (page) after a docking release and setCurrentView;
// - move (registerScriptMoveHandler): () at every scroll while there is a page.
//
// Until addView has built the table, the table operations do nothing; a second addView
// replaces the first table. A negative page count is taken as 0. setViewSize's cell
// size becomes the page size for layout and docking too. The page view and its table
// keep themselves alive across every handler call. Main thread only.
class PageView : public engine::Node, public BSTableViewDataSource, public BSTableViewDelegate {
public:
    PageView() = default;
    ~PageView() override;

    static PageView* create();

    void addView(int count, engine::Size viewSize, engine::Size cellSize, int priority);
    void setViewSize(engine::Size viewSize, engine::Size cellSize);
    void registerScriptTapHandler(int handler) { m_cellSource.set(handler); }
    void unregisterScriptTapHandler() { m_cellSource.reset(); }
    void registPageCallBackHandler(int handler) { m_pageHandler.set(handler); }
    void unregistPageCallBackHandler() { m_pageHandler.reset(); }
    void registerScriptMoveHandler(int handler) { m_moveHandler.set(handler); }
    void unregisterScriptMoveHandler() { m_moveHandler.reset(); }
    void setCurrentView(int page);
    void setTouchEnable(bool enable);

    virtual engine::TableViewCell* tableCellAtIndex(BSTableView* table, unsigned index) override;
    virtual unsigned numberOfCellsInTableView(BSTableView* table) override;
    virtual engine::Size tableCellSizeForIndex(BSTableView* table, unsigned index) override;
    virtual void tableCellTouched(BSTableView*, engine::TableViewCell*) override { }
    virtual void pageChanged(BSTableView* table, int page) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;

    BSTableView* getTable() const { return m_table; }
    int getPageCount() const { return m_pageCount; }

private:
    void dropTable();

    engine::ScriptHandler m_cellSource;
    engine::ScriptHandler m_moveHandler;
    BSTableView* m_table = nullptr; // retained, and a child
    engine::ScriptHandler m_pageHandler;
    int m_pageCount = 0;
    engine::Size m_cellSize;
};
