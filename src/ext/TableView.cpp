/*
 * Fills a scrolling grid with cells on demand: a scroll or a reload leads to fill, which turns the
 * container's offset into a range of lines, recycles cells outside it and asks the script's cell
 * source for the missing indices. Cell size, line count and content size are derived together in
 * updateContentSize, and the rest of the arithmetic relies on them. Touches go to the click
 * handler as taps or to the scroll view as drags, depending on the direction decided first.
 * Handlers can call back into the table, so the paths that run them hold a RetainGuard, and two
 * flags keep the cell source and the scroll handler from nesting.
 */
#include "ext/TableView.h"

#include "engine/actions/CallFunc.h"
#include "engine/director/Director.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/scene/LayerColor.h"
#include "engine/touch/Touch.h"
#include "engine/touch/TouchDispatcher.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace engine;

namespace {
// Lines and cells are counted by truncation toward zero, as the layout arithmetic is.
// Beyond the int range (cells a hair high, from a huge layout parameter) it saturates,
// and NaN counts as 0, so the conversion is never undefined.
int truncated(float value)
{
    // The comparison is negated so that NaN, which fails every comparison, takes this branch too.
    if (!(std::fabs(value) < 2147483520.f)) // the largest float below 2^31
        return std::isnan(value) ? 0 : (value > 0.f ? INT_MAX : INT_MIN);
    return static_cast<int>(value);
}

// Index arithmetic in 64 bits: a count and layout parameters near the int range would
// overflow an int product or sum.
int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
}

TableView::TableView() = default;

// The table is its own delegate, so the scroll view must not call back into it while it is being
// torn down.
TableView::~TableView()
{
    // The cells go with the pool; the handlers release themselves.
    setDelegate(nullptr);
}

TableView* TableView::createTableView(Size viewSize)
{
    auto* table = new TableView();
    table->setPosition(Point(0.f, 0.f));
    // Until init succeeds the table is owned here alone, so a failure deletes it directly instead
    // of leaving it to the autorelease pool.
    if (!table->initWithViewSize(viewSize, nullptr)) {
        delete table;
        return nullptr;
    }
    table->autorelease();
    return table;
}

bool TableView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!ScrollView::initWithViewSize(viewSize, container))
        return false;
    m_fillOrder = tableViewFillTop;
    setDirection(kScrollViewDirectionVertical);
    // The table listens to its own scrolling: scrollViewDidScroll is what brings in the cells of
    // newly visible lines.
    setDelegate(this);

    const Size view = getViewSize();
    m_scrollBarTrack = LayerColor::create(Color4B(50, 70, 110, 255), kScrollBarWidth, view.height);
    m_scrollBarTrack->ignoreAnchorPointForPosition(false);
    m_scrollBarTrack->setAnchorPoint(Point(0.f, 0.f));
    m_scrollBarTrack->setPosition(Point(view.width - kScrollBarWidth, 0.f));
    addChildToView(m_scrollBarTrack, kScrollBarTrackTag, kScrollBarTrackTag);

    m_scrollBarThumb = LayerColor::create(Color4B(86, 114, 173, 255), kScrollBarWidth, view.height);
    m_scrollBarThumb->ignoreAnchorPointForPosition(false);
    // Anchored at its lower left corner, so updateScrollBar can set the thumb's lower edge with
    // the y position and let the scale grow it upwards.
    m_scrollBarThumb->setAnchorPoint(Point(0.f, 0.f));
    m_scrollBarThumb->setPosition(Point(view.width - kScrollBarWidth, 0.f));
    // Flat, and so unseen, until updateScrollBar first gives it a scale.
    m_scrollBarThumb->setScaleY(0.f);
    addChildToView(m_scrollBarThumb, kScrollBarThumbTag, kScrollBarThumbTag);
    return true;
}

// --- layout ----------------------------------------------------------------------------

void TableView::setLayoutParams(int rowsPerView, int columnsPerView)
{
    // Both values divide the view size and one of them becomes the cells per line, another
    // divisor, so neither may be 0.
    m_rowsPerView = std::max(1, rowsPerView);
    m_columnsPerView = std::max(1, columnsPerView);
    updateContentSize();
}

void TableView::setLayoutParamsInX(int rowsPerView)
{
    setLayoutParams(rowsPerView, m_columnsPerView);
}

void TableView::setLayoutParamsInY(int columnsPerView)
{
    setLayoutParams(m_rowsPerView, columnsPerView);
}

void TableView::setNumberOfCellsInTableView(int count)
{
    m_cellCount = std::max(0, count);
}

void TableView::setVerticalFillOrder(int order)
{
    if (order == m_fillOrder)
        return;
    m_fillOrder = order;
    // The order decides the y of each cell, so cells already placed have to be laid out again;
    // with none in use the next fill picks the order up by itself.
    if (m_cells.inUseCount() > 0)
        reloadData();
}

void TableView::updateContentSize()
{
    RetainGuard alive(this);
    const bool horizontal = !isVertical();
    // A line runs across the scrolling axis: a row of cells in a vertical table, a column of cells
    // in a horizontal one.
    m_cellsPerLine = horizontal ? m_rowsPerView : m_columnsPerView;
    // Rounded up, so that a partly filled last line counts: 10 cells at 3 per line give (10 + 2) /
    // 3 = 4 lines.
    m_lineCount = clampToInt((static_cast<long long>(m_cellCount) + m_cellsPerLine - 1) / m_cellsPerLine);
    const Size view = getViewSize();
    // A view of 300 x 400 with 4 rows and 3 columns gives cells of 100 x 100.
    m_cellSize = Size(
        view.width / static_cast<float>(m_columnsPerView), view.height / static_cast<float>(m_rowsPerView));
    const float lines = static_cast<float>(m_lineCount);
    setContentSize(horizontal ? Size(lines * m_cellSize.width, view.height)
                              : Size(view.width, lines * m_cellSize.height));
    const int direction = getDirection();
    if (direction != m_previousDirection) {
        setContentOffset(horizontal ? Point(0.f, 0.f) : Point(0.f, minContainerOffset().y), false);
        m_previousDirection = direction;
    }
    setContentOffset(Point(0.f, minContainerOffset().y), false);
}

Point TableView::offsetFromIndex(unsigned index) const
{
    // With 3 cells per line, index 7 is at 1 across and 2 along; in a vertical table with cells of
    // 100 x 50 that gives (100, 100).
    const unsigned n = static_cast<unsigned>(m_cellsPerLine);
    const float across = static_cast<float>(index % n), along = static_cast<float>(index / n);
    Point p = isVertical() ? Point(across * m_cellSize.width, along * m_cellSize.height)
                           : Point(along * m_cellSize.width, across * m_cellSize.height);
    // Container y grows upwards, so filling from the top mirrors it and keeps the result at the
    // cell's lower edge: in a container 500 high, y 100 becomes 500 - 100 - 50 = 350.
    if (m_fillOrder == tableViewFillTop)
        p.y = getContainer()->getContentSize().height - p.y - m_cellSize.height;
    return p;
}

// For a cell in use this changes its sort key in place, without moving it in the pool's array.
// Callers must therefore keep the indices unique and in order at every step, which is why insert
// and remove walk in opposite directions.
void TableView::setIndexForCell(unsigned index, TableViewCell* cell)
{
    // A slide-in still running would carry the cell away from its new place.
    cell->stopActionByTag(kSlideInTag);
    cell->setAnchorPoint(Point(0.f, 0.f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

int TableView::lineAt(Point point) const
{
    return isVertical() ? truncated(point.y / m_cellSize.height) : truncated(point.x / m_cellSize.width);
}

int TableView::clampedLineAt(Point point) const
{
    // The same mirroring as in offsetFromIndex, so the point has to be given as a cell's lower
    // edge would be.
    if (m_fillOrder == tableViewFillTop)
        point.y = getContainer()->getContentSize().height - point.y - m_cellSize.height;
    const int line = lineAt(point);
    // An offset pulled beyond either end still names an existing line: 10 cells at 3 per line end
    // at line (10 - 1) / 3 = 3. With no cells the upper bound is 0.
    return std::clamp(line, 0, std::max(0, (m_cellCount - 1) / m_cellsPerLine));
}

int TableView::touchIndexAt(Point point) const
{
    if (!hasCellSize() || m_cellCount <= 0)
        return -1;
    if (m_fillOrder == tableViewFillTop)
        point.y = getContainer()->getContentSize().height - point.y - m_cellSize.height;
    const int x = truncated(point.x / m_cellSize.width), y = truncated(point.y / m_cellSize.height);
    const long long index = std::max(0LL,
        isVertical() ? static_cast<long long>(y) * m_cellsPerLine + x
                     : static_cast<long long>(x) * m_cellsPerLine + y);
    // The last line may be only partly filled; its empty places give -1.
    return index < m_cellCount ? static_cast<int>(index) : -1;
}

int TableView::touchIndex(Touch* touch) const
{
    Point p = getContainer()->convertTouchToNodeSpace(touch);
    if (m_fillOrder == tableViewFillTop)
        p.y -= m_cellSize.height;
    return touchIndexAt(p);
}

// --- cells -----------------------------------------------------------------------------

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    m_cells.recycle(cell, getContainer());
}

void TableView::updateCellAtIndex(unsigned index)
{
    if (index == TableViewCell::kInvalidIndex || m_cellCount <= 0
        || index >= static_cast<unsigned>(m_cellCount) || !hasCellSize() || m_askingSource)
        return;
    RetainGuard alive(this);
    // Recycled before the source is asked, so that the source can already get this cell back from
    // dequeueCell.
    if (TableViewCell* old = m_cells.shown(index))
        moveCellOutOfSight(old);
    m_askingSource = true;
    TableViewCell* cell = m_cellSource.callForObject<TableViewCell>(
        "TableViewCell", scriptObject(this, "TableView"), static_cast<int>(index));
    m_askingSource = false;
    // The source may have changed the table: it must still want this index.
    if (index >= static_cast<unsigned>(m_cellCount) || !hasCellSize())
        return;
    if (!m_cells.accept(cell, index, getContainer()))
        return;
    // An insert or remove made by the source can have shifted another cell onto this index; it has
    // to go, or two cells would share the index.
    if (TableViewCell* other = m_cells.shown(index); other && other != cell)
        moveCellOutOfSight(other);
    // The index comes first, as place sorts the cell in by the index it has at that moment.
    setIndexForCell(index, cell);
    m_cells.place(cell, getContainer());
    if (m_animationIn && index < static_cast<unsigned>(m_rowsPerView)) {
        // Cells further on start further away but take the same time: with cells 100 wide, index 0
        // slides in from 200 to the right and index 1 from 300.
        const float distance = static_cast<float>(index + 2) * m_cellSize.width;
        cell->setPositionX(cell->getPositionX() + distance);
        Action* slide = Sequence::create(MoveBy::create(kSlideInDuration, Point(-distance, 0.f)),
            CallFunc::create(this, callfunc_selector(TableView::delayInsertCell)));
        slide->setTag(kSlideInTag);
        cell->runAction(slide);
    }
}

void TableView::recycleBeyondCount()
{
    while (TableViewCell* last = m_cells.lastInUse()) {
        // The cells are sorted, so once the last one is within the count all of those before it
        // are too.
        if (last->getIdx() < static_cast<unsigned>(m_cellCount))
            break;
        moveCellOutOfSight(last);
    }
}

void TableView::insertCellAtIndex(unsigned index)
{
    if (index == TableViewCell::kInvalidIndex || m_cellCount <= 0
        || index >= static_cast<unsigned>(m_cellCount) || !hasCellSize())
        return;
    RetainGuard alive(this);
    // From the back, so that indices stay unique and sorted while they change.
    for (unsigned i = m_cells.inUseCount(); i-- > 0;) {
        TableViewCell* cell = m_cells.inUseAt(i);
        if (cell->getIdx() < index)
            break;
        // Inserting at 2 with 0 to 4 in use turns 4 into 5, then 3 into 4, then 2 into 3, which
        // leaves 2 open for the new cell.
        setIndexForCell(cell->getIdx() + 1, cell);
    }
    // A cell pushed past the last index has nothing to show.
    recycleBeyondCount();
    updateCellAtIndex(index);
    updateContentSize();
}

void TableView::removeCellAtIndex(unsigned index)
{
    if (index == TableViewCell::kInvalidIndex || m_cellCount <= 0
        || index >= static_cast<unsigned>(m_cellCount))
        return;
    TableViewCell* cell = m_cells.shown(index);
    if (!cell)
        return;
    RetainGuard alive(this);
    // Taken out before the others move, since the next cell is about to get its index.
    moveCellOutOfSight(cell);
    // From the front, the reverse of an insert: after 2 is dropped, 3 becomes 2 before 4 becomes
    // 3, so no index is held twice.
    for (unsigned i = 0; i < m_cells.inUseCount(); ++i) {
        TableViewCell* later = m_cells.inUseAt(i);
        if (later->getIdx() > index)
            setIndexForCell(later->getIdx() - 1, later);
    }
    recycleBeyondCount();
    // The line the cells moved out of is filled again at once rather than at the next
    // scroll; the offset stays.
    fill();
}

void TableView::reloadData()
{
    RetainGuard alive(this);
    {
        // Recycling takes cells out of the live array, so the loop walks a copy of it.
        TableCellPool::Snapshot inUse(m_cells);
        for (TableViewCell* cell : inUse.cells())
            moveCellOutOfSight(cell);
    }
    updateContentSize();
    if (m_cellCount > 0) {
        // Called directly, so that the cells are filled whether or not setting the offset above
        // reported a scroll.
        scrollViewDidScroll(this);
        // The slide-in is good for one reload that has cells; later scrolling places its cells
        // without it.
        m_animationIn = false;
    }
}

// --- filling ---------------------------------------------------------------------------

void TableView::scrollViewDidScroll(ScrollView*)
{
    fill();
}

void TableView::fill()
{
    // A zero view (or a zero cell) has no lines to fill: the arithmetic would divide by it.
    if (m_lineCount <= 0 || !hasCellSize())
        return;
    Node* container = getContainer();
    // Both scales are divisors below, where the view's size is turned into container units.
    const float scaleX = container->getScaleX(), scaleY = container->getScaleY();
    if (scaleX == 0.f || scaleY == 0.f)
        return;
    RetainGuard alive(this);
    const Size view = getViewSize();
    // The container moves against the view: at y -300, the view's lower edge lies 300 up in the
    // content.
    const Point offset = -container->getPosition();
    Point start = offset;
    if (m_fillOrder == tableViewFillTop)
        start.y += view.height / scaleY - m_cellSize.height;
    const int firstLine = clampedLineAt(start);
    Point end(offset.x + view.width / scaleX,
        m_fillOrder == tableViewFillTop ? start.y - view.height / scaleY : offset.y + view.height / scaleY);
    const int lastLine = clampedLineAt(end);

    const int n = m_cellsPerLine;
    // The sorted order lets cells before the first line be taken from the front until one is in
    // range. They are freed before the source is asked below, so it can reuse them at once.
    while (TableViewCell* first = m_cells.firstInUse()) {
        if (static_cast<int>(first->getIdx()) / n >= firstLine)
            break;
        moveCellOutOfSight(first);
    }
    while (TableViewCell* last = m_cells.lastInUse()) {
        const int line = static_cast<int>(last->getIdx() / static_cast<unsigned>(n));
        if (line <= lastLine || line > m_lineCount - 1)
            break;
        moveCellOutOfSight(last);
    }

    const long long perView = static_cast<long long>(m_rowsPerView) * m_columnsPerView;
    // At most the last cell: the first line is clamped to the last one.
    const int firstIndex = clampToInt(static_cast<long long>(firstLine) * n);
    // One view of cells, plus a line because a view between two lines shows part of both. With 4 x
    // 3 cells per view, 100 cells and a first index of 9, the last is 9 + 12 - 1 = 20, then 23.
    long long last = std::min<long long>(firstIndex + perView - 1, m_cellCount - 1);
    if (m_cellCount > perView)
        last = std::min<long long>(last + n, m_cellCount - 1);
    const int lastIndex
        = static_cast<int>(std::min(last, static_cast<long long>(firstIndex) + kMaxCellsInSight - 1));
    for (int i = firstIndex; i <= lastIndex; ++i) {
        // The cell source may have shrunk the table meanwhile.
        if (i >= m_cellCount)
            break;
        // Cells still in sight are left alone, so a scroll asks the source only for the gaps.
        if (!m_cells.isShown(static_cast<unsigned>(i)))
            updateCellAtIndex(static_cast<unsigned>(i));
    }
    updateScrollBar();
}

void TableView::setScrollBarVisible(bool visible)
{
    // Both bars are null until initWithViewSize has made them.
    if (m_scrollBarThumb)
        m_scrollBarThumb->setVisible(visible);
    if (m_scrollBarTrack)
        m_scrollBarTrack->setVisible(visible);
}

void TableView::updateScrollBar()
{
    if (!m_scrollBarThumb)
        return;
    // The bars describe vertical scrolling only; once hidden here, they stay hidden until
    // setScrollBarVisible shows them.
    if (!isVertical()) {
        m_scrollBarThumb->setVisible(false);
        if (m_scrollBarTrack)
            m_scrollBarTrack->setVisible(false);
        return;
    }
    if (m_lineCount <= 0)
        return;
    Node* container = getContainer();
    const float rows = static_cast<float>(m_rowsPerView), lines = static_cast<float>(m_lineCount);
    const float viewHeight = getViewSize().height;
    const float containerY = container->getPositionY();
    // The share of the content in view: 4 rows out of 10 lines give a thumb of 0.4 of its full
    // height.
    const float scale = m_lineCount > m_rowsPerView ? rows / lines : 1.f;
    float thumbY;
    if (m_rowsPerView > m_lineCount) {
        // Fewer lines than rows leave a gap, which is subtracted out: with 4 rows, 1 line and a
        // view of 400 it is 300, so a container resting at y 300 puts the thumb at 0.
        thumbY = (rows - lines) * viewHeight / rows - containerY;
    } else {
        const float height = container->getContentSize().height;
        // With a view of 400, content of 1000 and the container at -600, the thumb sits at 400 *
        // 600 / 1000 = 240; at scale 0.4 it is 160 high and just reaches the top.
        thumbY = height > 0.f ? viewHeight * -containerY / height : 0.f;
    }
    m_scrollBarThumb->setScaleY(scale);
    m_scrollBarThumb->setPositionY(thumbY);
    if (m_scrollHandler && !m_reportingScroll) {
        RetainGuard alive(this);
        m_reportingScroll = true;
        m_scrollHandler.call(scale, thumbY);
        m_reportingScroll = false;
    }
}

// --- touches ---------------------------------------------------------------------------

void TableView::registerWithTouchDispatcher()
{
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_defaultTouchPriority, false);
}

void TableView::sendClick(const char* phase, int index, TableViewCell* cell, Touch* touch)
{
    const Point at = touch->getLocation();
    m_clickHandler.call(phase, index, scriptObject(cell, "TableViewCell"), at.x, at.y);
}

bool TableView::touchBegan(Touch* touch, Event* event)
{
    if (!TouchTracker::isShownWithAncestors(this))
        return false;
    RetainGuard alive(this);
    const Point here = convertTouchToNodeSpace(touch);
    const Size view = getViewSize();
    if (Rect(0.f, 0.f, view.width, view.height).containsPoint(here)) {
        m_beginPoint = here;
        // 0 stands for undecided: touchMoved replaces it once per touch, and touchEnded accepts a
        // tap only while it is still 0.
        m_moveDirection = 0;
        const int index = touchIndex(touch);
        if (index >= 0 && m_clickHandler) {
            if (TableViewCell* cell = m_cells.shown(static_cast<unsigned>(index)))
                sendClick("began", index, cell, touch);
        }
    }
    // The handler may have hidden or removed the table: the scroll view checks again.
    return ScrollView::touchBegan(touch, event);
}

void TableView::touchMoved(Touch* touch, Event* event)
{
    const Point here = convertTouchToNodeSpace(touch);
    if (here.distance(m_beginPoint) < kDragDecisionPoints || !m_moveFlag)
        return;
    RetainGuard alive(this);
    if (m_moveDirection == 0) {
        const Point d = m_beginPoint - here;
        // 5 points sideways and 25 up give 1; an exact diagonal counts as sideways, since the
        // comparison is strict.
        m_moveDirection = std::fabs(d.x) < std::fabs(d.y) ? 1 : -1;
        if (m_moveHandler)
            m_moveHandler.call(m_moveDirection);
    }
    const int direction = getDirection();
    if ((direction == kScrollViewDirectionHorizontal && m_moveDirection == -1)
        || (direction == kScrollViewDirectionVertical && m_moveDirection == 1))
        ScrollView::touchMoved(touch, event);
}

void TableView::touchEnded(Touch* touch, Event* event)
{
    RetainGuard alive(this);
    const TouchTracker& touches = touchTracker();
    // Judged before the scroll view handles the end, because that call takes the touch out of the
    // tracker this test reads.
    if (TouchTracker::isShownWithAncestors(this) && touches.count() == 1 && touches.isTracked(touch)
        && !touches.isTouchMoved() && m_clickHandler) {
        const int index = touchIndex(touch);
        const Point tracked = convertTouchToNodeSpace(touches.touchAt(0));
        // Measured in inches, so that a tap allows the same finger travel whatever the density of
        // the screen.
        const float inches = TouchTracker::pointsToInches(tracked.distance(touches.getTouchPoint()));
        if (index >= 0 && inches < TouchTracker::kTapInches && m_moveDirection == 0) {
            if (TableViewCell* cell = m_cells.shown(static_cast<unsigned>(index)))
                sendClick("ended", index, cell, touch);
        }
    }
    // Always, hidden or not: the touch must leave the tracker.
    ScrollView::touchEnded(touch, event);
}
