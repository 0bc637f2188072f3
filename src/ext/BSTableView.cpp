/*
 * Shows a long run of cells through a small window and docks one-finger drags at whole pages. Cell
 * sizes from the data source become running positions, from which each scroll works out the
 * visible index range, recycles cells outside it and asks the source for the missing ones. Paging
 * is separate: it works from m_cellSize.width and keeps its target in m_dockingPos, which the
 * touch handlers return to when a drag ends early. Delegate and source calls may change the table,
 * so state is read again after them and the table retains itself meanwhile.
 */
#include "ext/BSTableView.h"

#include "engine/base/Log.h"
#include "engine/script/ScriptHandler.h"
#include "engine/touch/Touch.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {
int truncated(float value)
{
    // The cast cuts towards zero: 2.9 gives 2 and -0.5 gives 0.
    return static_cast<int>(value);
}
}

BSTableView::BSTableView() = default;

BSTableView::~BSTableView()
{
    // The table is its own scroll delegate, so the link is cut before the base destructor runs.
    setDelegate(nullptr);
    if (m_touchedCell)
        m_touchedCell->release();
}

BSTableView* BSTableView::create(
    BSTableViewDataSource* dataSource, Size viewSize, Size cellSize, float cellsInLine)
{
    return create(dataSource, viewSize, nullptr, cellSize, cellsInLine);
}

BSTableView* BSTableView::create(
    BSTableViewDataSource* dataSource, Size viewSize, Node* container, Size cellSize, float cellsInLine)
{
    auto* table = new BSTableView();
    if (!table->initWithViewSize(viewSize, container)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    // The order matters: counting cells needs the source, measuring them needs the direction to
    // pick width or height, and the content size needs the finished positions.
    table->m_dataSource = dataSource;
    table->setDirection(kScrollViewDirectionHorizontal);
    table->m_cellSize = cellSize;
    table->updateCellPositions();
    table->updateContentSize();
    table->m_cellsInLine = cellsInLine;
    return table;
}

bool BSTableView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!ScrollView::initWithViewSize(viewSize, container))
        return false;
    m_fillOrder = kBSTableViewFillBottomUp;
    setDirection(kScrollViewDirectionVertical);
    setDelegate(this);
    scheduleUpdate();
    return true;
}

void BSTableView::setVerticalFillOrder(BSTableViewVerticalFillOrder order)
{
    if (order == m_fillOrder)
        return;
    // The fill order changes every cell's place, so cells on show are laid out anew; with none
    // shown there is nothing to move.
    m_fillOrder = order;
    if (m_cells.inUseCount() > 0)
        reloadData();
}

unsigned BSTableView::count() const
{
    const unsigned n
        = m_dataSource ? m_dataSource->numberOfCellsInTableView(const_cast<BSTableView*>(this)) : 0u;
    return std::min(n, kMaxCells);
}

int BSTableView::pageCount() const
{
    const float w = m_cellSize.width;
    if (w <= 0.f)
        return 0;
    // Only whole pages count: a content width of 1000 with cells 300 wide gives 3.
    return std::max(1, truncated(getContainer()->getContentSize().width / w));
}

// --- layout ----------------------------------------------------------------------------

void BSTableView::updateCellPositions()
{
    const unsigned n = count();
    if (n == kMaxCells && m_dataSource && m_dataSource->numberOfCellsInTableView(this) > kMaxCells)
        log("BSTableView: %u cells asked for, the first %u are laid out",
            m_dataSource->numberOfCellsInTableView(this), kMaxCells);
    // One entry more than there are cells, so that cell i spans entries i to i + 1: widths 100, 50
    // and 80 give 0, 100, 150, 230. The last entry is the length of the content.
    m_cellPositions.assign(n + 1, 0.f);
    // The source is tested on each turn because its own size callback may clear it.
    for (unsigned i = 0; i < n && m_dataSource; ++i) {
        const Size size = m_dataSource->tableCellSizeForIndex(this, i);
        m_cellPositions[i + 1] = m_cellPositions[i] + (isHorizontal() ? size.width : size.height);
    }
}

void BSTableView::updateContentSize()
{
    const size_t n = m_cellPositions.empty() ? 0 : m_cellPositions.size() - 1;
    const Size view = getViewSize();
    Size size;
    if (n > 0)
        size = isHorizontal() ? Size(m_cellPositions[n], view.height) : Size(view.width, m_cellPositions[n]);
    setContentSize(size);
    // The offset goes back to the start only when the direction differs from the one last laid
    // out; reloadData sets that to -1 to bring this about.
    const int direction = getDirection();
    if (direction != m_previousDirection) {
        setContentOffset(isHorizontal() ? Point(0.f, 0.f) : Point(0.f, minContainerOffset().y), false);
        m_previousDirection = direction;
    }
}

Point BSTableView::offsetFromIndex(unsigned index) const
{
    const float along = index < m_cellPositions.size() ? m_cellPositions[index] : 0.f;
    Point p = isHorizontal() ? Point(along, 0.f) : Point(0.f, along);
    // Positions grow from index 0 but y grows upwards, so the value is mirrored: in content 300
    // high, a first cell 100 high gets y = 300 - 0 - 100 = 200.
    if (m_fillOrder == kBSTableViewFillTopDown && m_dataSource) {
        const float height
            = m_dataSource->tableCellSizeForIndex(const_cast<BSTableView*>(this), index).height;
        p.y = getContainer()->getContentSize().height - p.y - height;
    }
    return p;
}

void BSTableView::setIndexForCell(unsigned index, TableViewCell* cell)
{
    cell->setAnchorPoint(Point(0.f, 0.f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

int BSTableView::searchIndex(Point offset) const
{
    // Binary search over the cell spans. With positions 0, 100, 150, 230, the value 120 falls in
    // cell 1. Both ends of a span match, so a value on a shared edge gives whichever neighbour is
    // probed first.
    if (m_cellPositions.size() < 2)
        return -1;
    const float value = isHorizontal() ? offset.x : offset.y;
    int low = 0, high = static_cast<int>(m_cellPositions.size()) - 2;
    while (high >= low) {
        const int middle = low + (high - low) / 2;
        const auto m = static_cast<size_t>(middle);
        if (m_cellPositions[m] <= value && value <= m_cellPositions[m + 1])
            return middle;
        if (value < m_cellPositions[m])
            high = middle - 1;
        else
            low = middle + 1;
    }
    // A value before the first cell gives 0 and one past the end gives -1, which
    // scrollViewDidScroll reads as the last index.
    return low == 0 ? 0 : -1;
}

int BSTableView::indexFromOffset(Point offset) const
{
    // Mirrors y to match the layout of offsetFromIndex; the point is a copy, so the caller's
    // offset stays as it was.
    if (m_fillOrder == kBSTableViewFillTopDown)
        offset.y = getContainer()->getContentSize().height - offset.y;
    const int index = searchIndex(offset);
    if (index == -1)
        return -1;
    const int last = static_cast<int>(m_cellPositions.size()) - 2;
    return index > last ? -1 : std::max(0, index);
}

// --- cells -----------------------------------------------------------------------------

void BSTableView::moveCellOutOfSight(TableViewCell* cell)
{
    // Keeps the cell alive through the delegate call and the recycling, either of which may drop a
    // reference to it.
    RetainGuard keep(cell);
    if (m_tableDelegate)
        m_tableDelegate->tableCellWillRecycle(this, cell);
    // The delegate may have recycled it already (a reload of its own).
    if (m_cells.shown(cell->getIdx()) == cell)
        m_cells.recycle(cell, getContainer());
}

void BSTableView::updateCellAtIndex(unsigned index)
{
    const unsigned n = count();
    if (index == TableViewCell::kInvalidIndex || n == 0 || index > n - 1 || !m_dataSource || m_askingSource)
        return;
    RetainGuard alive(this);
    // The old cell is recycled before the source is asked, so the source can get it back from
    // dequeueCell.
    if (TableViewCell* old = m_cells.shown(index))
        moveCellOutOfSight(old);
    if (!m_dataSource)
        return;
    // While this is set, a nested updateCellAtIndex returns at once, so a source that reloads the
    // table from inside the call cannot recurse.
    m_askingSource = true;
    TableViewCell* cell = m_dataSource->tableCellAtIndex(this, index);
    m_askingSource = false;
    // The source may have changed the table meanwhile.
    if (index >= count() || index + 1 >= m_cellPositions.size())
        return;
    if (!m_cells.accept(cell, index, getContainer()))
        return;
    if (TableViewCell* other = m_cells.shown(index); other && other != cell)
        moveCellOutOfSight(other);
    setIndexForCell(index, cell);
    m_cells.place(cell, getContainer());
}

void BSTableView::reloadData()
{
    RetainGuard alive(this);
    m_previousDirection = -1;
    {
        // Works on a snapshot because each moveCellOutOfSight changes the cells in use. All cells
        // go before the positions are rebuilt, so none stays at an outdated place.
        TableCellPool::Snapshot inUse(m_cells);
        for (TableViewCell* cell : inUse.cells())
            moveCellOutOfSight(cell);
    }
    updateCellPositions();
    updateContentSize();
    // Runs the scroll handler by hand to fill the visible range, as no scroll need follow a
    // reload.
    if (count() > 0)
        scrollViewDidScroll(this);
}

void BSTableView::scrollViewDidScroll(ScrollView*)
{
    if (count() == 0)
        return;
    RetainGuard alive(this);
    // The delegate hears of the scroll first, as it may reload or change the count; the count is
    // therefore read after this call. The flag stops an offset change made inside from reporting
    // again.
    if (m_tableDelegate && !m_reportingScroll) {
        m_reportingScroll = true;
        m_tableDelegate->scrollViewDidScroll(this);
        m_reportingScroll = false;
    }
    const unsigned n = count();
    // The positions may lag a count changed by the delegate until the next reload.
    const auto known = static_cast<unsigned>(m_cellPositions.empty() ? 0 : m_cellPositions.size() - 1);
    if (n == 0 || known == 0)
        return;
    const unsigned lastIndex = std::min(n, known) - 1;
    Node* container = getContainer();
    const float scaleX = container->getScaleX(), scaleY = container->getScaleY();
    if (scaleX == 0.f || scaleY == 0.f)
        return;
    const Size view = getViewSize();
    // The container moves against the scroll direction, hence the minus. At scale 1, with cells
    // and a container x of -130, cells 100 wide and a view 250 wide: the left edge 130 gives start
    // 1 and the right edge 380 gives end 3.
    Point offset = -container->getPosition();
    // Filled from the top, low indices lie at the upper edge of the view, so the range starts
    // there and the step below goes down to the lower edge.
    if (m_fillOrder == kBSTableViewFillTopDown)
        offset.y += view.height / scaleY;
    int found = indexFromOffset(offset);
    // Past the end of the content the last cell stands in, so the range never comes out empty.
    const unsigned start = found < 0 ? lastIndex : std::min(static_cast<unsigned>(found), lastIndex);
    if (m_fillOrder == kBSTableViewFillTopDown)
        offset.y -= view.height / scaleY;
    else
        offset.y += view.height / scaleY;
    offset.x += view.width / scaleX;
    found = indexFromOffset(offset);
    const unsigned end = found < 0 ? lastIndex : std::min(static_cast<unsigned>(found), lastIndex);

    // Recycling comes before filling, so cells that scrolled out can serve the indices that
    // scrolled in.
    while (TableViewCell* first = m_cells.firstInUse()) {
        if (first->getIdx() >= start)
            break;
        moveCellOutOfSight(first);
    }
    // Cells past the end go too, also those a shrunken count left beyond the last index.
    while (TableViewCell* last = m_cells.lastInUse()) {
        if (last->getIdx() <= end)
            break;
        moveCellOutOfSight(last);
    }
    // The count is checked on every turn because asking for a cell runs source and delegate code.
    // An index that got no cell stays unshown and is asked for again at the next scroll.
    for (unsigned i = start; i <= end; ++i) {
        if (i >= count())
            break;
        if (!m_cells.isShown(i))
            updateCellAtIndex(i);
    }
}

// --- paging ----------------------------------------------------------------------------

float BSTableView::calAdjacentDockingPosByPos(bool forward, int page)
{
    const float w = m_cellSize.width;
    if (w <= 0.f)
        return m_dockingPos;
    // Truncation gives the page at the left edge, so a backward drag needs no step: with w 300,
    // dragging from -600 to -480 gives page 1 and docks at -300. A forward drag adds one: at -350
    // page 1 becomes 2, docking at -600.
    const int current = truncated(-getContainer()->getPositionX() / w);
    int target = current;
    // Page 0 means no page was named. For a later page the target starts one short, because the
    // forward step below adds it: page 4 seen from page 1 goes 3, then 4.
    if (page != 0) {
        if (page > current) {
            target = page - 1;
            forward = true;
        } else if (page < current) {
            target = page;
            forward = false;
        }
    }
    const int pages = truncated(getContainer()->getContentSize().width / w);
    if (forward && target + 1 < pages)
        ++target;
    // Never past the last whole page, however far the content was dragged.
    target = std::min(target, std::max(0, pages - 1));
    float dock = -static_cast<float>(target) * w;
    // Content pulled a whole page beyond its start gives a negative target: x = 310 with w 300
    // gives -1 and a dock of 300, brought back to 0 unless the page lock is on.
    if (dock > 0.f && !m_lockCurrentPage)
        dock = 0.f;
    m_dockingPos = dock;
    return dock;
}

void BSTableView::reportPage()
{
    const float w = m_cellSize.width;
    // Docking positions run negative, so the sign is dropped: -600 with w 300 reports page 2.
    if (m_tableDelegate && w > 0.f)
        m_tableDelegate->pageChanged(this, std::abs(truncated(m_dockingPos / w)));
}

void BSTableView::setCurrentView(int page)
{
    const float w = m_cellSize.width;
    if (w <= 0.f)
        return;
    RetainGuard alive(this);
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    const int current = truncated(-getContainer()->getPositionX() / w);
    // Page 0 is set here, because calAdjacentDockingPosByPos takes 0 to mean that no page is
    // named.
    if (page == 0)
        m_dockingPos = 0.f;
    else if (page > current)
        calAdjacentDockingPosByPos(true, page);
    else if (page < current)
        calAdjacentDockingPosByPos(false, page);
    // The delegate hears of the page before the content moves; the offset below then uses
    // m_dockingPos as the delegate left it.
    reportPage();
    setContentOffset(Point(m_dockingPos, getContentOffset().y), false);
}

void BSTableView::update(float dt)
{
    if (isDragging())
        m_draggingTime += dt;
}

// --- touches ---------------------------------------------------------------------------

void BSTableView::forgetTouchedCell()
{
    TableViewCell* cell = m_touchedCell;
    if (!cell)
        return;
    // Cleared before the delegate is told, so a nested call finds nothing and cannot release the
    // cell twice. The reference goes last, which keeps the cell valid during the call.
    m_touchedCell = nullptr;
    if (m_tableDelegate)
        m_tableDelegate->tableCellUnhighlight(this, cell);
    cell->release();
}

void BSTableView::clearTouchState()
{
    touchTracker().setDragging(false);
    touchTracker().setTouchMoved(false);
}

bool BSTableView::touchBegan(Touch* touch, Event* event)
{
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    RetainGuard alive(this);
    // Set before the highlight call below, so a delegate that calls setCanMoved(false) there
    // blocks the moves of this touch.
    m_canMove = true;
    if (!ScrollView::touchBegan(touch, event))
        return false;
    if (touchTracker().count() == 1) {
        m_beginPoint = convertTouchToNodeSpace(touch);
        m_movedEnd = false;
        m_draggingTime = 0.f;
        forgetTouchedCell();
        // Cell positions are in the container's space, so the touch is converted to that rather
        // than to the table's.
        const int index = indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
        TableViewCell* cell = index >= 0 ? cellAtIndex(static_cast<unsigned>(index)) : nullptr;
        if (cell) {
            cell->retain();
            m_touchedCell = cell;
            if (m_tableDelegate)
                m_tableDelegate->tableCellHighlight(this, cell);
        }
    } else {
        // A second finger means the gesture is no tap, so the highlight goes.
        forgetTouchedCell();
    }
    return true;
}

void BSTableView::touchMoved(Touch* touch, Event* event)
{
    if (!m_canMove)
        return;
    RetainGuard alive(this);
    ScrollView::touchMoved(touch, event);
    // Once the finger counts as moved this is a drag, and its end must not report a tap.
    if (m_touchedCell && isTouchMoved())
        forgetTouchedCell();
}

void BSTableView::touchEnded(Touch* touch, Event*)
{
    TouchTracker& touches = touchTracker();
    if (!touches.isTracked(touch))
        return;
    RetainGuard alive(this);
    const float w = m_cellSize.width;
    if (!TouchTracker::isShownWithAncestors(this)) {
        // Hidden mid-touch: the touch still ends here, or the table would refuse every
        // later one; the content goes back to its page at once.
        const bool moved = touches.isTouchMoved();
        // The moved flag was read above because clearTouchState resets it.
        touches.untrack(touch);
        if (touches.empty())
            clearTouchState();
        forgetTouchedCell();
        if (moved && w > 0.f)
            setContentOffset(Point(m_dockingPos, getContentOffset().y), false);
        return;
    }
    if (!touches.isDragging()) {
        // A pinch: only the finger goes.
        touches.untrack(touch);
        if (touches.empty())
            clearTouchState();
        forgetTouchedCell();
        return;
    }
    // The member is emptied first and a guard holds the cell, so a delegate that reloads or
    // removes the table in either call leaves it valid. The unhighlight comes before the tap.
    if (TableViewCell* cell = m_touchedCell) {
        m_touchedCell = nullptr;
        RetainGuard keep(cell);
        cell->release();
        const bool inside = getViewRect().containsPoint(touch->getLocation());
        if (m_tableDelegate)
            m_tableDelegate->tableCellUnhighlight(this, cell);
        if (inside && m_tableDelegate)
            m_tableDelegate->tableCellTouched(this, cell);
    }
    // The delegate may have removed or disabled the table: its touches are gone then.
    if (touches.isTracked(touch) && touches.count() == 1 && touches.isTouchMoved() && w > 0.f) {
        // A positive dx means the finger went left, towards the next page. With w 300, a drag from
        // 280 to 170 gives 110, at least 100, so the page turns; a shorter one leaves m_dockingPos
        // alone and the content slides back.
        const float dx = m_beginPoint.x - touches.getTouchPoint().x;
        if (std::fabs(dx) >= w / 3.f)
            calAdjacentDockingPosByPos(dx > 0.f, 0);
        reportPage();
        setContentOffsetInDuration(Point(m_dockingPos, getContentOffset().y), m_dockingMoveSpeed);
    }
    // Untracked last, since the docking test above needs the touch still counted.
    touches.untrack(touch);
    if (touches.empty())
        clearTouchState();
}

void BSTableView::touchCancelled(Touch* touch, Event* event)
{
    RetainGuard alive(this);
    // Read before the base class handles the cancellation, which may reset the flag.
    const bool moved = touchTracker().isTracked(touch) && isTouchMoved();
    ScrollView::touchCancelled(touch, event);
    forgetTouchedCell();
    // A cancelled drag settles on the page docked at last rather than between pages.
    if (moved && touchTracker().empty() && m_cellSize.width > 0.f)
        setContentOffsetInDuration(Point(m_dockingPos, getContentOffset().y), m_dockingMoveSpeed);
}

void BSTableView::settleCutShortDrag()
{
    // The table left the scene mid-drag and the drag's end never came: back on the page
    // docked at last, at once, rather than between two pages.
    if (m_cellSize.width > 0.f)
        setContentOffset(Point(m_dockingPos, getContentOffset().y), false);
}

void BSTableView::onExit()
{
    RetainGuard alive(this);
    // Done before the base leaves the scene, so the delegate's unhighlight call still finds the
    // table there.
    forgetTouchedCell();
    ScrollView::onExit();
}

void BSTableView::setTouchEnabled(bool enabled)
{
    ScrollView::setTouchEnabled(enabled);
    if (!enabled)
        forgetTouchedCell();
}
