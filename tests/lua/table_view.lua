-- TableView driven through its binding the way a player drives it: touches through the
-- dispatcher, frames at the fixed 1/60 s step. The surface is 1:1 with the design size
-- at 160 DPI, so 0.75 inch is 120 points.

local kX, kY, kW, kH = 100, 100, 300, 400

-- A 300 x 400 table at (100, 100): 3 columns, 4 rows per view (100 x 100 cells). The
-- cell source reuses free cells and counts the cells it had to make.
local function makeTable(count, options)
    options = options or {}
    local t = TableView:createTableView(Size(kW, kH))
    t:setPosition(Point(kX, kY))
    local made = { n = 0, asked = {} }
    t:registerScriptTapHandler(function(table, index)
        made.asked[#made.asked + 1] = index
        local cell = table:dequeueCell()
        if not cell then
            cell = TableViewCell:new_local()
            made.n = made.n + 1
        end
        return cell
    end)
    if options.horizontal then t:setDirection(kScrollViewDirectionHorizontal) end
    if options.fillOrder then t:setVerticalFillOrder(options.fillOrder) end
    t:setLayoutParams(options.rows or 4, options.columns or 3)
    t:setNumberOfCellsInTableView(count)
    test.scene:addChild(t)
    t:reloadData()
    return t, made
end

-- Screen point of the centre of a cell in use.
local function centre(t, index)
    local cell = t:cellAtIndex(index)
    local p = cell:convertToWorldSpace(Point(50, 50))
    return p.x, p.y
end

local function shownIndices(t, count)
    local shown = {}
    for i = 0, count - 1 do
        if t:cellAtIndex(i) then shown[#shown + 1] = i end
    end
    return table.concat(shown, ',')
end

local function drag(x, y, dx, dy)
    test.touchBegan(x, y)
    local steps = math.max(1, math.ceil(math.max(math.abs(dx), math.abs(dy)) / 10))
    for i = 1, steps do
        test.touchMoved(x + dx * i / steps, y + dy * i / steps)
    end
    test.touchEnded(x + dx, y + dy)
end

test.case('ten cells in 3 x 4: sizes, content and positions for both fill orders', function()
    local t = makeTable(10)
    test.equal(t:getContentSize().width, 300, 'content width')
    test.equal(t:getContentSize().height, 400, 'content height: 4 lines of 100')
    test.equal(shownIndices(t, 12), '0,1,2,3,4,5,6,7,8,9', 'all ten in use')
    local p = t:cellAtIndex(4):getPosition()
    test.equal(p.x, 100, 'index 4 x, fill from the top')
    test.equal(p.y, 200, 'index 4 y, fill from the top')
    test.equal(t:cellAtIndex(0):getPosition().y, 300, 'index 0 in the top line')
    test.equal(t:getContentOffset().y, 0, 'content fills the view exactly')

    t:setVerticalFillOrder(tableViewFillBottomUp)
    p = t:cellAtIndex(4):getPosition()
    test.equal(p.x, 100, 'index 4 x, bottom up')
    test.equal(p.y, 100, 'index 4 y, bottom up')
    test.equal(t:cellAtIndex(0):getPosition().y, 0, 'index 0 in the bottom line')
    -- A tap finds the cell under the finger in both orders.
    local got
    t:registerOnClickScriptTapHandler(function(phase, index) if phase == 'began' then got = index end end)
    test.tap(kX + 150, kY + 150) -- second line from the bottom, middle column
    test.equal(got, 4, 'bottom-up touch index')
    t:setVerticalFillOrder(tableViewFillTop)
    test.tap(kX + 150, kY + 150) -- second line from the bottom of a top-down table
    test.equal(got, 7, 'top-down touch index')
    t:removeFromParent()
end)

test.case('layout parameters below 1 become 1', function()
    local t = makeTable(3, { rows = 0, columns = -2 })
    test.equal(t:getContentSize().width, 300, 'one column: the view width')
    test.equal(t:getContentSize().height, 1200, 'one row per view: 3 lines of 400')
    test.equal(t:cellAtIndex(1):getPosition().y, 400, 'index 1 in the middle line')
    t:setLayoutParamsInY(0)
    t:setLayoutParamsInX(-5)
    test.equal(t:getContentSize().height, 1200, 'still one by one')
    t:removeFromParent()
end)

test.case('a touch within 20 points is a tap: began and ended, no scroll, no direction', function()
    local t = makeTable(30) -- 10 lines: the table can scroll
    local events, moves = {}, 0
    t:registerOnClickScriptTapHandler(function(phase, index, cell, x, y)
        events[#events + 1] = string.format('%s %d %d %d,%d', phase, index, cell:getIdx(), x, y)
    end)
    t:registerOnMoveHandler(function() moves = moves + 1 end)
    local start = t:getContentOffset().y
    local x, y = centre(t, 4)
    test.touchBegan(x, y)
    test.touchMoved(x + 8, y + 10)
    test.touchMoved(x + 11, y + 15) -- 18.6 points from where it began
    test.touchEnded(x + 11, y + 15)
    test.equal(table.concat(events, '; '), 'began 4 4 250,350; ended 4 4 261,365', 'tap events')
    test.equal(t:getContentOffset().y, start, 'no scroll')
    test.equal(moves, 0, 'no direction decided')

    -- Past 20 points the direction is decided and the end is no tap.
    events = {}
    drag(x, y, 0, 30)
    test.equal(table.concat(events, '; '), 'began 4 4 250,350', 'a drag gives began only')
    test.equal(moves, 1, 'one direction')
    test.frames(30)

    -- With the move flag off nothing is decided: up to 0.75 inch it is still a tap.
    t:setMoveFlag(false)
    events = {}
    x, y = centre(t, 4)
    drag(x, y, 0, 100)
    test.equal(#events, 2, 'tap within 0.75 inch with the move flag off')
    events = {}
    x, y = centre(t, 4)
    drag(x, y, 0, 130)
    test.equal(#events, 1, 'beyond 0.75 inch: no tap')
    t:removeFromParent()
end)

test.case('a sideways first move never scrolls a vertical table and is reported once', function()
    local t = makeTable(30)
    local moves = {}
    t:registerOnMoveHandler(function(direction) moves[#moves + 1] = direction end)
    local start = t:getContentOffset().y
    test.touchBegan(200, 300)
    for i = 1, 6 do test.touchMoved(200 + i * 10, 300 + i) end
    for i = 1, 10 do test.touchMoved(260, 306 + i * 15) end
    test.equal(t:getContentOffset().y, start, 'vertical moves after a sideways start do nothing')
    test.touchEnded(260, 456)
    test.frames(20)
    test.equal(t:getContentOffset().y, start, 'still at the start')
    test.equal(table.concat(moves, ','), '-1', 'reported once as -1')

    -- An upward first move scrolls it, and is reported as 1.
    moves = {}
    test.touchBegan(200, 150)
    for i = 1, 10 do test.touchMoved(200, 150 + i * 10) end
    test.truthy(t:getContentOffset().y > start, 'scrolled up')
    test.touchEnded(200, 250)
    test.equal(table.concat(moves, ','), '1', 'reported once as 1')
    t:removeFromParent()
end)

test.case('the move flag off: no drag scrolls and the move handler is never called', function()
    local t = makeTable(30)
    local moves = 0
    t:registerOnMoveHandler(function() moves = moves + 1 end)
    t:setMoveFlag(false)
    test.equal(t:getMoveFlag(), false, 'flag read back')
    local start = t:getContentOffset().y
    drag(200, 150, 0, 200)
    test.frames(20)
    test.equal(t:getContentOffset().y, start, 'not scrolled')
    test.equal(moves, 0, 'no move event')
    t:setMoveFlag(true)
    drag(200, 150, 0, 100)
    test.truthy(t:getContentOffset().y > start, 'scrolls again with the flag on')
    t:removeFromParent()
end)

test.case('scroll bar: thumb scale and place, hidden and silent on a horizontal table', function()
    local t = makeTable(30) -- 10 lines, 4 per view
    local events = {}
    t:registerOnScrollHandler(function(scale, y) events[#events + 1] = { scale, y } end)
    local thumb, track = t:getChildByTag(10000), t:getChildByTag(9999)
    test.truthy(thumb and track, 'both bar layers on the table')
    t:reloadData()
    local last = events[#events]
    test.near(last[1], 0.4, 1e-5, 'thumb scale rows / lines')
    test.near(last[2], 400 * 600 / 1000, 1e-3, 'thumb at the top')
    test.near(thumb:getScaleY(), 0.4, 1e-5, 'thumb layer scale')
    t:setContentOffset(Point(0, 0))
    test.near(events[#events][2], 0, 1e-3, 'thumb at the bottom at the end')
    t:setScrollBarVisible(false)
    test.truthy(not thumb:isVisible() and not track:isVisible(), 'hidden on request')
    t:removeFromParent()

    local h = makeTable(30, { horizontal = true })
    events = {}
    h:registerOnScrollHandler(function(scale, y) events[#events + 1] = y end)
    h:reloadData()
    test.equal(h:getContentSize().width, 8 * 100, 'eight columns of 4 cells')
    test.truthy(not h:getChildByTag(10000):isVisible() and not h:getChildByTag(9999):isVisible(), 'both hidden')
    h:setContentOffset(Point(-200, 0))
    test.equal(#events, 0, 'no scroll events')
    test.truthy(h:cellAtIndex(9) ~= nil, 'horizontal fill follows the offset')
    h:removeFromParent()
end)

test.case('slide-in: the first rows-per-view cells arrive together in 0.3 s, once', function()
    local t = makeTable(30)
    t:setAnimationIn(true)
    t:reloadData()
    test.equal(t:cellAtIndex(0):getPositionX(), 200, 'index 0 starts two cells to the right')
    test.equal(t:cellAtIndex(3):getPositionX(), 500, 'index 3 starts five cells to the right')
    test.equal(t:cellAtIndex(4):getPositionX(), 100, 'index 4 does not slide')
    test.frames(9)
    local mid = t:cellAtIndex(0):getPositionX()
    test.truthy(mid > 0 and mid < 200, 'halfway: ' .. mid)
    test.frames(10)
    for i = 0, 3 do
        test.near(t:cellAtIndex(i):getPositionX(), (i % 3) * 100, 1e-3, 'in place ' .. i)
    end
    t:reloadData()
    test.equal(t:cellAtIndex(0):getPositionX(), 0, 'the flag was cleared')
    t:removeFromParent()
end)

test.case('insert scrolls back to the start; remove closes the gap', function()
    local t, made = makeTable(30)
    local min = t:getViewSize().height - t:getContentSize().height
    t:setContentOffset(Point(0, min + 100)) -- one line down: lines 1 to 5 in use
    test.equal(t:cellAtIndex(0), nil, 'the first line recycled')
    local old = t:cellAtIndex(4)
    t:setNumberOfCellsInTableView(31)
    t:insertCellAtIndex(4)
    test.equal(old:getIdx(), 5, 'the old cell moved on by one')
    test.equal(t:cellAtIndex(5), old, 'and is shown there')
    test.equal(old:getPositionX(), 200, 'in its new column')
    test.truthy(t:cellAtIndex(4) ~= old, 'a new cell at the inserted index')
    test.equal(t:getContentOffset().y, t:getViewSize().height - t:getContentSize().height, 'back at the start')
    test.equal(t:getContentSize().height, 1100, 'eleven lines')
    test.equal(shownIndices(t, 31), '0,1,2,3,4,5,6,7,8,9,10,11,12,13,14', 'the start shown')

    local second = t:cellAtIndex(2)
    t:removeCellAtIndex(1)
    test.equal(second:getIdx(), 1, 'the next cell moved back by one')
    test.equal(second:getPositionX(), 100, 'and to its new place')
    test.equal(shownIndices(t, 31), '0,1,2,3,4,5,6,7,8,9,10,11,12,13,14', 'gap filled')
    t:insertCellAtIndex(40) -- out of range: ignored
    t:removeCellAtIndex(-1)
    test.equal(shownIndices(t, 31), '0,1,2,3,4,5,6,7,8,9,10,11,12,13,14', 'out-of-range ignored')
    t:removeFromParent()
end)

test.case('long scrolls recycle: the cells made stay the visible lines plus one', function()
    local t, made = makeTable(3000)
    local min = t:getViewSize().height - t:getContentSize().height
    for step = 0, 400 do
        t:setContentOffset(Point(0, min + step * 250))
        test.truthy(t:getContainer():getChildrenCount() <= 15, 'in use at step ' .. step)
    end
    test.truthy(made.n <= 15, 'made ' .. made.n .. ' cells')
    -- The cells in use are exactly those of the lines in sight plus one.
    t:setContentOffset(Point(0, min + 1000))
    test.equal(shownIndices(t, 3000), '30,31,32,33,34,35,36,37,38,39,40,41,42,43,44', 'lines 10 to 14')
    t:removeFromParent()
end)

test.case('a failing or wrong cell source is logged and leaves the index empty', function()
    local t = TableView:createTableView(Size(kW, kH))
    t:setPosition(Point(kX, kY))
    test.scene:addChild(t)
    t:setLayoutParams(4, 3)
    t:setNumberOfCellsInTableView(6)
    local keep = TableViewCell:new_local()
    local parented = TableViewCell:new_local()
    test.scene:addChild(parented)
    local answers = {
        [0] = function() error('no cell today') end,
        [1] = function() return nil end,
        [2] = function() return Sprite:create() end,
        [3] = function() return parented end,
        [4] = function() return keep end,
        [5] = function(tb) return tb:cellAtIndex(4) end, -- shown at another index
    }
    t:registerScriptTapHandler(function(tb, index) return answers[index](tb) end)
    t:reloadData()
    test.equal(shownIndices(t, 6), '4', 'only the good cell shown')
    test.equal(parented:getParent(), test.scene, 'a cell of another node stays there')
    test.equal(t:cellAtIndex(4), keep, 'the good cell')
    -- The table goes on working: a good source fills the gaps at the next reload.
    t:registerScriptTapHandler(function(tb) return tb:dequeueCell() or TableViewCell:new_local() end)
    t:reloadData()
    test.equal(shownIndices(t, 6), '0,1,2,3,4,5', 'filled by a good source')
    t:removeFromParent()
end)

test.case('a zero view size shows nothing and divides by nothing', function()
    local t, made = makeTable(0)
    t:setViewSize(Size(0, 0))
    t:setNumberOfCellsInTableView(20)
    t:setLayoutParams(4, 3)
    t:reloadData()
    test.equal(made.n, 0, 'no cell asked for')
    t:removeFromParent()
end)

test.case('counts and layout parameters near the int range: bounded cells, no overflow, taps still found', function()
    -- rows, columns, count: the products and sums of these overflowed an int (a sanitizer
    -- build stops there), and a view said to hold billions of cells asked the cell
    -- source for each of them in one fill.
    -- The fourth entry: cells cover the view, so a tap lands on one (the others are too
    -- thin for a finger to find, or all lie in a corner).
    local cases = {
        { 2000000000, 2000000000, 10, false },
        { 1, 2000000000, 2000000000, false },
        { 2000000000, 1, 2000000000, false },
        { 4, 3, 2000000000, true },
        { 4, 3, 2147483647, true },
    }
    for _, c in ipairs(cases) do
        for _, horizontal in ipairs({ false, true }) do
            local name = string.format('%d x %d, %d cells%s', c[1], c[2], c[3], horizontal and ', horizontal' or '')
            local t, made = makeTable(c[3], { rows = c[1], columns = c[2], horizontal = horizontal })
            local function inSight() return t:getContainer():getChildrenCount() end
            test.truthy(made.n >= 1 and inSight() <= 4096, name .. ': cells in sight ' .. inSight())
            local index
            t:registerOnClickScriptTapHandler(function(phase, i) index = i end)
            test.tap(kX + 20, kY + kH - 20)
            test.truthy(index == nil or (index >= 0 and index < c[3]), name .. ': a tap on cell ' .. tostring(index))
            test.truthy(index or not c[4], name .. ': a tap finds the cell under it')
            drag(kX + 150, kY + 100, 0, 200)
            test.frames(10)
            -- The far end: the last indices in sight (cells too thin for a float position
            -- to tell apart are left out: their lines run together).
            if c[4] then
                t:setContentOffset(horizontal and Point(kW - t:getContentSize().width, 0) or Point(0, 0), false)
                test.frames(1)
                test.truthy(inSight() >= 1 and inSight() <= 4096, name .. ': cells in sight at the end ' .. inSight())
            end
            t:removeFromParent()
        end
    end
end)

test.case('handlers that remove the table, and a table hidden mid-touch', function()
    -- The click handler removes the table on began; the rest of the touch is harmless.
    local t = makeTable(30)
    t:registerOnClickScriptTapHandler(function() t:removeFromParent() end)
    local x, y = centre(t, 4)
    test.tap(x, y)
    test.frames(2)

    -- The cell source removes the table during the fill.
    local t2 = makeTable(30)
    t2:registerScriptTapHandler(function(tb)
        tb:removeFromParent()
        return TableViewCell:new_local()
    end)
    t2:reloadData()
    test.frames(2)

    -- The scroll and move handlers remove theirs mid-drag.
    local t3 = makeTable(30)
    t3:registerOnMoveHandler(function() t3:removeFromParent() end)
    drag(200, 150, 0, 100)
    test.frames(2)
    local t4 = makeTable(30)
    t4:registerOnScrollHandler(function() t4:removeFromParent() end)
    drag(200, 150, 0, 100)
    test.frames(2)

    -- Hidden mid-drag, the end still reaches the scroll view: the next touch is taken.
    local t5 = makeTable(30)
    test.touchBegan(200, 150)
    for i = 1, 5 do test.touchMoved(200, 150 + i * 10) end
    t5:setVisible(false)
    test.touchEnded(200, 200)
    t5:setVisible(true)
    test.frames(30)
    local start = t5:getContentOffset().y
    drag(200, 150, 0, 100)
    test.truthy(t5:getContentOffset().y > start, 'scrolls after being hidden mid-drag')
    t5:removeFromParent()
end)

test.case('a reload from inside the cell source or the scroll handler does not recurse', function()
    local t = makeTable(30)
    local reloads = 0
    t:registerOnScrollHandler(function()
        reloads = reloads + 1
        if reloads < 50 then t:reloadData() end
    end)
    t:setContentOffset(Point(0, -400))
    test.truthy(reloads >= 1 and reloads < 50, 'reloads: ' .. reloads)
    test.equal(shownIndices(t, 30), '0,1,2,3,4,5,6,7,8,9,10,11,12,13,14', 'the start shown after the reload')
    t:unregisterOnScrollHandler()

    local asked = 0
    t:registerScriptTapHandler(function(tb, index)
        asked = asked + 1
        if asked < 500 then tb:reloadData() end
        return tb:dequeueCell() or TableViewCell:new_local()
    end)
    t:reloadData()
    test.truthy(asked < 500, 'asked ' .. asked .. ' times')
    t:setContentOffset(Point(0, -300))
    test.truthy(t:getContainer():getChildrenCount() <= 15, 'cells in use stay bounded')
    t:removeFromParent()
end)

test.case('a drag beyond the start cut short by leaving the scene settles when the table comes back', function()
    local t = makeTable(30)
    local top = t:getContentOffset().y
    local away = Scene:create()
    away:retain()
    test.scene:retain()
    for _, leave in ipairs({ 'scene', 'removal' }) do
        test.touchBegan(200, 400)
        for i = 1, 10 do test.touchMoved(200, 400 - i * 10) end
        test.truthy(t:getContentOffset().y < top, leave .. ': dragged beyond the start')
        if leave == 'scene' then
            Director:getInstance():replaceScene(away)
            test.frames(2)
            test.touchEnded(200, 300) -- never reaches the table
            Director:getInstance():replaceScene(test.scene)
        else
            t:retain()
            t:removeFromParent()
            test.touchEnded(200, 300)
            test.scene:addChild(t)
            t:release()
        end
        test.frames(30)
        test.equal(t:getContentOffset().y, top, leave .. ': back at the start')
        drag(200, 150, 0, 100)
        test.truthy(t:getContentOffset().y > top, leave .. ': the next drag scrolls')
        test.frames(120)
        t:setContentOffset(Point(0, top), false)
    end
    away:release()
    test.scene:release()
    t:removeFromParent()
end)
