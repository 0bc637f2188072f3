// The table widgets' native side: BSTableView's delegate calls and docking arithmetic
// under real touches, and TableView's free list and log lines with a Lua cell source.
#include "engine/director/DirectorFixture.h"
#include "engine/renderer/GLView.h"
#include "engine/script/ScriptEngineManager.h"
#include "engine/script/lua/LuaEngine.h"
#include "ext/BSTableView.h"
#include "ext/TableView.h"
#include "newLuaLib/newLuaLib.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// Pages of 320 x 400, count set by the test; every delegate call written down.
struct Pages : BSTableViewDataSource, BSTableViewDelegate {
    // Read again on each numberOfCellsInTableView call, so a test that changes it needs a reload
    // for the table to follow.
    unsigned count = 5;
    std::vector<std::string> events;
    std::vector<TableViewCell*> made;

    // Asks the table for a used cell first and creates one just when there is none. The index is
    // not set here; note() relies on the cell having been given one by the time the delegate is
    // called.
    TableViewCell* tableCellAtIndex(BSTableView* table, unsigned) override
    {
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            made.push_back(cell);
        }
        return cell;
    }
    unsigned numberOfCellsInTableView(BSTableView*) override { return count; }
    // The same size as the view that makePages() creates, so one cell fills the view and scrolling
    // by one cell is turning one page.
    Size cellSizeForTable(BSTableView*) override { return Size(320, 400); }
    void scrollViewDidScroll(ScrollView*) override { }
    void tableCellTouched(BSTableView*, TableViewCell* cell) override { note("touched", cell); }
    void pageChanged(BSTableView*, int page) override { events.push_back("page " + std::to_string(page)); }
    void tableCellHighlight(BSTableView*, TableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(BSTableView*, TableViewCell* cell) override { note("unhighlight", cell); }
    // Reads the index at the moment of the call and stores text, so an event stays right even if
    // the cell is later reused for another index.
    void note(const char* what, TableViewCell* cell)
    {
        events.push_back(std::string(what) + " " + std::to_string(cell->getIdx()));
    }
    // Gives the events in order as one string, such as "highlight 0, unhighlight 0", so a single
    // comparison checks content, order and count.
    std::string joined() const
    {
        std::string all;
        for (const auto& e : events)
            all += (all.empty() ? "" : ", ") + e;
        return all;
    }
};

class TableWidgets : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        // Set after the base set-up and before any table exists, so that the tests run at one
        // fixed screen density.
        GLView::getInstance()->setDPI(160.f);
    }

    // A 320 x 400 paged table at (100, 100).
    BSTableView* makePages()
    {
        BSTableView* table = BSTableView::create(&m_pages, Size(320, 400), Size(320, 400), 0.f);
        table->setTableDelegate(&m_pages);
        table->setPosition(Point(100, 100));
        m_scene->addChild(table);
        table->reloadData();
        // Drops whatever was reported while loading, so a test sees just the events its own
        // touches cause.
        m_pages.events.clear();
        return table;
    }
    // Leaves the finger down: the caller must end or cancel the touch, which is what the drag
    // tests compare. With dx = -150 and 10 steps, each move is 15 points and the last lands on
    // from + dx.
    void drag(Point from, float dx, int steps)
    {
        touches()->touchBeganAt(1, from);
        for (int i = 1; i <= steps; ++i)
            touches()->touchMovedAt(
                1, from + Point(dx * static_cast<float>(i) / static_cast<float>(steps), 0));
    }

    // Both data source and delegate of the table, passed by address. As a fixture member it is
    // still alive while TearDown runs.
    Pages m_pages;
};

TEST_F(TableWidgets, TapHighlightsThenUnhighlightsAndTouchesTheCell)
{
    BSTableView* table = makePages();
    touches()->touchBeganAt(1, { 200, 300 });
    touches()->touchEndedAt(1, { 200, 300 });
    EXPECT_EQ(m_pages.joined(), "highlight 0, unhighlight 0, touched 0");

    // A drag: the highlight goes once the drag starts, no touch, a page change.
    m_pages.events.clear();
    // 150 points is less than half of a 320 point page, yet letting go still turns to page 1.
    drag({ 300, 300 }, -150, 10);
    touches()->touchEndedAt(1, { 150, 300 });
    EXPECT_EQ(m_pages.joined(), "highlight 0, unhighlight 0, page 1");
    // Gives the table frames to finish moving. Page 1 docks at -1 * 320.
    frames(12);
    EXPECT_EQ(table->getContentOffset().x, -320);

    // A second finger, a cancel, leaving the scene: the highlight never stays.
    m_pages.events.clear();
    // The table now rests on page 1, hence index 1 in the events below. With two fingers down,
    // lifting them must not report a touched cell.
    touches()->touchBeganAt(1, { 200, 300 });
    touches()->touchBeganAt(2, { 250, 300 });
    touches()->touchEndedAt(1, { 200, 300 });
    touches()->touchEndedAt(2, { 250, 300 });
    EXPECT_EQ(m_pages.joined(), "highlight 1, unhighlight 1");
    m_pages.events.clear();
    touches()->touchBeganAt(1, { 200, 300 });
    touches()->touchCancelledAt(1, { 200, 300 });
    EXPECT_EQ(m_pages.joined(), "highlight 1, unhighlight 1");
    m_pages.events.clear();
    touches()->touchBeganAt(1, { 200, 300 });
    // Leaving the scene with the finger down must unhighlight by itself, as no end has arrived
    // yet. The table pointer is not used after this, since the scene may have held the last
    // reference.
    table->removeFromParent();
    EXPECT_EQ(m_pages.joined(), "highlight 1, unhighlight 1");
    // The late end of a touch whose table has left the scene has to pass without harm.
    touches()->touchEndedAt(1, { 200, 300 });
}

// The same drag turns the page when the finger is lifted. Cancelled, it must go back to offset 0,
// the page docked before the drag.
TEST_F(TableWidgets, CancelledDragSettlesOnThePageDockedAtLast)
{
    BSTableView* table = makePages();
    drag({ 300, 300 }, -150, 10);
    EXPECT_LT(table->getContentOffset().x, -100);
    touches()->touchCancelledAt(1, { 150, 300 });
    frames(12);
    EXPECT_EQ(table->getContentOffset().x, 0);
    EXPECT_FALSE(table->isDragging());
}

TEST_F(TableWidgets, AdjacentDockingPositionsStayWithinThePages)
{
    BSTableView* table = makePages(); // 5 pages of 320: content 1600
    struct Case {
        float containerX;
        bool forward;
        // 0 means no target page, so the direction decides. In the rows with another number the
        // result is that page, whichever way forward points: 3 gives -3 * 320 = -960.
        int page;
        float dock;
    };
    // The rows with page 0 fit one rule: count the whole pages scrolled, add one if forward, and
    // keep the result within 0 to 4. For -500 backwards, 500 / 320 holds 1 whole page, so the dock
    // is -320. For -1500 forwards, 4 + 1 = 5 is held to 4, so the dock is -1280, which is content
    // 1600 less one view of 320.
    const Case cases[] = {
        { 0, true, 0, -320 }, // next page
        { -120, true, 0, -320 }, { -320, false, 0, -320 }, // the current page
        { -500, false, 0, -320 }, // dragged right from page 2: current is 1
        { -1280, true, 0, -1280 }, // last page: no further
        { -1500, true, 0, -1280 }, // dragged past the end: the last page, not beyond it
        { -3000, false, 0, -1280 }, { 0, false, 3, -960 }, // towards a page
        { -1280, true, 1, -320 }, { 0, true, 99, -1280 },
        { 100, false, 0, 0 }, // right of the first page: the first page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.containerX << " " << c.forward << " " << c.page);
        // Moves the container directly, so positions far outside the content can be tried without
        // touches or frames.
        table->getContainer()->setPositionX(c.containerX);
        EXPECT_EQ(table->calAdjacentDockingPosByPos(c.forward, c.page), c.dock);
        // The calculation also stores its result, and the stored value must agree with the
        // returned one.
        EXPECT_EQ(table->getDockingPos(), c.dock);
    }
}

// Adds a Lua engine to the table fixture, so that cells come from a script function instead of
// from Pages.
class TableViewScript : public TableWidgets {
protected:
    void SetUp() override
    {
        TableWidgets::SetUp();
        m_engine = new LuaEngine();
        ScriptEngineManager::instance().setScriptEngine(m_engine);
        L = m_engine->getLuaStack()->getLuaState();
        luaopen_newLuaLib(L);
        // Clears whatever opening the library left on the stack, so tests start with it empty.
        lua_settop(L, 0);
    }
    void TearDown() override
    {
        // The base goes first, so the script engine is still registered while the fixture's
        // objects are torn down.
        TableWidgets::TearDown();
        ScriptEngineManager::instance().removeScriptEngine();
    }
    // The source is Lua text pasted into the chunk as the handler argument, so it must be an
    // expression that yields a function of table and index. The table is made in Lua, then fetched
    // through the global "tv", which stays set for the rest of the test.
    TableView* makeTable(const char* source)
    {
        std::string chunk = "tv = TableView:createTableView(Size(300, 400))\n"
                            "tv:setLayoutParams(4, 3)\n"
                            "tv:setNumberOfCellsInTableView(3000)\n"
                            "tv:registerScriptTapHandler("
            + std::string(source) + ")\n";
        EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
        lua_getglobal(L, "tv");
        auto* table = static_cast<TableView*>(tolua_tousertype(L, -1, nullptr));
        lua_settop(L, 0);
        m_scene->addChild(table);
        // Calls the cell source, so anything that has to observe the first cells must be in place
        // before makeTable().
        table->reloadData();
        return table;
    }

    LuaEngine* m_engine = nullptr;
    lua_State* L = nullptr;
};

// The source makes a new cell for each request, so cells that scroll out are never taken back from
// the free list. Unless the list is limited, it would grow with the distance scrolled.
TEST_F(TableViewScript, FreeCellsStayBoundedWhenTheSourceNeverDequeues)
{
    TableView* table = makeTable("function(t, i) return TableViewCell:new_local() end");
    const float top = table->minContainerOffset().y;
    // Moves 300 points a step in a view 400 high, 60000 points in all. The limits are checked
    // after each step, so a peak on the way is caught too.
    for (int step = 0; step <= 200; ++step) {
        table->setContentOffset(Point(0, top + static_cast<float>(step) * 300.f));
        ASSERT_LE(table->cellsInUse(), 15u);
        ASSERT_LE(table->freeCells(), static_cast<size_t>(TableCellPool::kMinFreeLimit));
        drain();
    }
}

TEST_F(TableViewScript, BadCellsAreLoggedAndSkipped)
{
    // Created before the table, because the message is logged during the reload inside
    // makeTable().
    testsupport::LogCapture log;
    // For index 1 the source hands back the cell already showing index 0. Accepting it would put
    // one cell in two places.
    TableView* table = makeTable("function(t, i) if i == 1 then return t:cellAtIndex(0) end "
                                 "return t:dequeueCell() or TableViewCell:new_local() end");
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(1), nullptr);
    EXPECT_TRUE(
        log.contains("TableView: the cell source gave the cell shown at index 0 for index 1; skipped"));
    // The refused cell must keep its old index; being offered for index 1 must not renumber it.
    EXPECT_EQ(table->cellAtIndex(0)->getIdx(), 0u);
}

} // namespace
