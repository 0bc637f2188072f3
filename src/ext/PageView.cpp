/*
 * Builds, resizes and tears down one horizontal table and answers its callbacks from stored values
 * or a script. The cell size is recorded before the table is built or resized, and the table asks
 * for it, the page count and the cells through the data source methods. Scroll and page events
 * come back through the delegate methods and go on to the handlers. Replacement and destruction
 * both go through dropTable, which cuts these links before giving the table up.
 */
#include "ext/PageView.h"

#include <algorithm>

using namespace engine;

PageView::~PageView()
{
    dropTable();
}

PageView* PageView::create()
{
    auto* view = new PageView();
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void PageView::dropTable()
{
    BSTableView* table = m_table;
    if (!table)
        return;
    // Cleared first, so that a call back into this object during the teardown finds no table and a
    // nested dropTable returns at once.
    m_table = nullptr;
    // The table may outlive this node (a script holding it, a running call): it must
    // not call back into it.
    table->setDataSource(nullptr);
    table->setTableDelegate(nullptr);
    // The reference taken in addView keeps the table valid through its removal, so it is given
    // back last.
    table->removeFromParentAndCleanup(true);
    table->release();
}

void PageView::addView(int count, Size viewSize, Size cellSize, int priority)
{
    RetainGuard alive(this);
    dropTable();
    m_pageCount = std::max(0, count);
    m_cellSize = cellSize;
    BSTableView* table = BSTableView::create(this, viewSize, cellSize, 0.f);
    if (!table)
        return;
    table->retain();
    m_table = table;
    table->setTouchPriority(priority);
    table->setContentSize(Size(static_cast<float>(m_pageCount) * cellSize.width, viewSize.height));
    table->setTableDelegate(this);
    table->setCellCount(static_cast<float>(m_pageCount));
    addChild(table);
}

void PageView::setViewSize(Size viewSize, Size cellSize)
{
    if (!m_table)
        return;
    RetainGuard alive(this);
    RetainGuard table(m_table);
    m_cellSize = cellSize;
    m_table->setCellSize(cellSize);
    m_table->setViewSize(viewSize);
    // One cell width per page: 3 pages of 200 make the content 600 wide. The reload comes last,
    // after the new sizes are in place.
    m_table->setContentSize(Size(static_cast<float>(m_pageCount) * cellSize.width, viewSize.height));
    m_table->setDirection(kScrollViewDirectionHorizontal);
    m_table->reloadData();
}

void PageView::setCurrentView(int page)
{
    if (m_table)
        m_table->setCurrentView(page);
}

void PageView::setTouchEnable(bool enable)
{
    if (m_table)
        m_table->setCanMoved(enable);
}

TableViewCell* PageView::tableCellAtIndex(BSTableView* table, unsigned index)
{
    // Without a cell source the free cells stay where they are, for the one to come.
    if (!m_cellSource)
        return nullptr;
    RetainGuard alive(this);
    TableViewCell* free = table ? table->dequeueCell() : nullptr;
    const int i = static_cast<int>(index);
    if (free)
        return m_cellSource.callForObject<TableViewCell>(
            "TableViewCell", scriptObject(free, "TableViewCell"), i);
    return m_cellSource.callForObject<TableViewCell>("TableViewCell", nullptr, i);
}

unsigned PageView::numberOfCellsInTableView(BSTableView*)
{
    return static_cast<unsigned>(m_pageCount);
}

Size PageView::tableCellSizeForIndex(BSTableView*, unsigned)
{
    return m_cellSize;
}

void PageView::pageChanged(BSTableView*, int page)
{
    RetainGuard alive(this);
    if (m_pageHandler)
        m_pageHandler.call(page);
}

void PageView::scrollViewDidScroll(ScrollView*)
{
    RetainGuard alive(this);
    if (m_pageCount >= 1 && m_moveHandler)
        m_moveHandler.call();
}
