-- PageView (and its BSTableView) through the binding, driven by touches at the fixed
-- 1/60 s step. Pages are 320 wide in a 320 x 400 view at (100, 100): a third of a page
-- is 106.7 points.

local kX, kY, kW, kH = 100, 100, 320, 400

local function makePages(count)
    local pv = PageView:create()
    pv:setPosition(Point(kX, kY))
    local log = { pages = {}, moves = 0, made = 0, reused = 0, asked = {} }
    pv:addView(count, Size(kW, kH), Size(kW, kH), 0)
    pv:registerScriptTapHandler(function(free, index)
        log.asked[#log.asked + 1] = index
        if free then
            log.reused = log.reused + 1
            return free
        end
        log.made = log.made + 1
        return TableViewCell:new_local()
    end)
    pv:registPageCallBackHandler(function(page) log.pages[#log.pages + 1] = page end)
    pv:registerScriptMoveHandler(function() log.moves = log.moves + 1 end)
    test.scene:addChild(pv)
    pv:setViewSize(Size(kW, kH), Size(kW, kH))
    return pv, log
end

-- The container x of the page view's table (its only child).
local function containerX(pv)
    return pv:getChildren():objectAtIndex(0):getContainer():getPositionX()
end

local function drag(x, y, dx)
    test.touchBegan(x, y)
    local steps = math.max(1, math.ceil(math.abs(dx) / 10))
    for i = 1, steps do test.touchMoved(x + dx * i / steps, y) end
    test.touchEnded(x + dx, y)
    test.frames(12) -- the 0.15 s docking animation
end

local function lastPage(log)
    return log.pages[#log.pages]
end

test.case('a release docks by a third of a page: next, previous, or back', function()
    local pv, log = makePages(5)
    test.equal(containerX(pv), 0, 'first page')
    drag(300, 300, -120)
    test.equal(lastPage(log), 1, 'left by 120: next page')
    test.equal(containerX(pv), -320, 'docked on page 1')
    drag(200, 300, 120)
    test.equal(lastPage(log), 0, 'right by 120: previous page')
    test.equal(containerX(pv), 0, 'docked on page 0')
    drag(300, 300, -120)
    local count = #log.pages
    drag(300, 300, -90)
    test.equal(#log.pages, count + 1, 'a short drag still reports')
    test.equal(lastPage(log), 1, 'the page docked at last')
    test.equal(containerX(pv), -320, 'back on page 1')
    drag(200, 300, 90)
    test.equal(lastPage(log), 1, 'short drag right: still page 1')
    test.truthy(log.moves > 0, 'move handler heard the scrolling')
    pv:removeFromParent()
end)

test.case('never past the last page; setCurrentView at once, clamped', function()
    local pv, log = makePages(4)
    pv:setCurrentView(3)
    test.equal(lastPage(log), 3, 'reports page 3')
    test.equal(containerX(pv), -960, 'at once on the last page')
    drag(350, 300, -200)
    test.equal(lastPage(log), 3, 'dragging on the last page stays on it')
    test.equal(containerX(pv), -960, 'docked on the last page')
    pv:setCurrentView(99)
    test.equal(lastPage(log), 3, 'a page beyond the end is the last page')
    test.equal(containerX(pv), -960, 'still on the last page')
    pv:setCurrentView(1)
    test.equal(lastPage(log), 1, 'back to page 1')
    test.equal(containerX(pv), -320, 'at once')
    pv:setCurrentView(0)
    test.equal(lastPage(log), 0, 'page 0 reported')
    test.equal(containerX(pv), 0, 'first page at once')
    pv:setCurrentView(-3)
    test.equal(containerX(pv), 0, 'a negative page is the first')
    pv:removeFromParent()
end)

test.case('recycling: the pages in sight (edges included) in use, free cells handed back', function()
    local pv, log = makePages(50)
    local tableView = pv:getChildren():objectAtIndex(0)
    for page = 1, 49 do
        drag(300, 300, -150)
        test.truthy(tableView:getContainer():getChildrenCount() <= 3, 'in use on page ' .. page)
    end
    test.equal(lastPage(log), 49, 'walked to the last page')
    test.truthy(log.made <= 4, 'cells made: ' .. log.made)
    test.truthy(log.reused >= 45, 'free cells reused: ' .. log.reused)
    pv:removeFromParent()
end)

test.case('setTouchEnable(false) stops the current touch only', function()
    local pv, log = makePages(5)
    test.touchBegan(300, 300)
    for i = 1, 4 do test.touchMoved(300 - i * 10, 300) end
    local moved = containerX(pv)
    test.truthy(moved < 0, 'dragging')
    pv:setTouchEnable(false)
    for i = 5, 15 do test.touchMoved(300 - i * 10, 300) end
    test.equal(containerX(pv), moved, 'no more scrolling in this touch')
    test.touchEnded(150, 300)
    test.frames(12)
    test.equal(containerX(pv), 0, 'docked back on the first page')
    drag(300, 300, -150)
    test.equal(containerX(pv), -320, 'the next touch scrolls again')
    pv:removeFromParent()
end)

test.case('two fingers, a tap, hidden mid-drag: the table stays usable', function()
    local pv, log = makePages(5)
    test.touchBegan(200, 300, 1)
    test.touchBegan(300, 300, 2)
    test.touchMoved(180, 300, 1)
    test.touchMoved(330, 300, 2)
    test.touchEnded(180, 300, 1)
    test.touchEnded(330, 300, 2)
    test.frames(12)
    drag(300, 300, -150)
    test.equal(containerX(pv), -320, 'drags after a pinch')

    local count = #log.pages
    test.tap(250, 300)
    test.equal(#log.pages, count, 'a tap changes no page')

    test.touchBegan(300, 300)
    for i = 1, 6 do test.touchMoved(300 - i * 10, 300) end
    pv:setVisible(false)
    test.touchEnded(240, 300)
    pv:setVisible(true)
    test.equal(containerX(pv), -320, 'back on its page at once')
    drag(300, 300, -150)
    test.equal(containerX(pv), -640, 'the next touch is taken')
    pv:removeFromParent()
end)

test.case('before addView nothing happens; a second addView replaces the table', function()
    local pv = PageView:create()
    pv:setCurrentView(2)
    pv:setTouchEnable(false)
    pv:setViewSize(Size(100, 100), Size(100, 100))
    test.equal(pv:getChildrenCount(), 0, 'no table yet')
    pv:addView(-4, Size(kW, kH), Size(kW, kH), 0)
    test.equal(pv:numberOfCellsInTableView(nil), 0, 'a negative count is 0')
    pv:addView(3, Size(kW, kH), Size(kW, kH), 0)
    test.equal(pv:getChildrenCount(), 1, 'one table')
    test.equal(pv:numberOfCellsInTableView(nil), 3, 'the new count')
    test.equal(pv:tableCellSizeForIndex(nil, 0).width, kW, 'page size')
end)

test.case('a failing cell source leaves the page empty; handlers that remove the view', function()
    local pv, log = makePages(3)
    pv:registerScriptTapHandler(function(free, index)
        if index == 1 then error('no page one') end
        if index == 2 then return Sprite:create() end
        return free or TableViewCell:new_local()
    end)
    pv:setViewSize(Size(kW, kH), Size(kW, kH))
    local container = pv:getChildren():objectAtIndex(0):getContainer()
    test.equal(container:getChildrenCount(), 1, 'pages 0 and 1 in sight, only page 0 placed')
    drag(300, 300, -150)
    test.equal(lastPage(log), 1, 'docks on the empty page')
    test.equal(container:getChildrenCount(), 0, 'nothing placed for page 1')
    pv:removeFromParent()

    local pv2 = makePages(3)
    pv2:registPageCallBackHandler(function() pv2:removeFromParent() end)
    drag(300, 300, -150)
    local pv3 = makePages(3)
    pv3:registerScriptMoveHandler(function() pv3:removeFromParent() end)
    drag(300, 300, -150)
    local pv4 = makePages(3)
    pv4:registerScriptTapHandler(function()
        pv4:removeFromParent()
        return TableViewCell:new_local()
    end)
    drag(300, 300, -150)
    test.frames(3)
end)

test.case('a zero page size divides by nothing and docks nowhere', function()
    local pv = PageView:create()
    pv:setPosition(Point(kX, kY))
    local pages = 0
    pv:addView(3, Size(kW, kH), Size(0, 0), 0)
    pv:registerScriptTapHandler(function(free) return free or TableViewCell:new_local() end)
    pv:registPageCallBackHandler(function() pages = pages + 1 end)
    test.scene:addChild(pv)
    pv:setViewSize(Size(kW, kH), Size(0, 0))
    drag(300, 300, -150)
    pv:setCurrentView(2)
    test.equal(pages, 0, 'no page to report')
    drag(200, 300, 150) -- and the table still takes touches
    pv:removeFromParent()
end)

test.case('a page count gone wrong lays out a bounded number of pages, which still page', function()
    -- Two billion pages used to ask for a position of each (gigabytes) on every reload.
    local pv, log = makePages(2000000000)
    local asked = table.concat(log.asked, ',')
    test.equal(asked, '0,1', 'the pages in sight, the edge included')
    pv:setCurrentView(7)
    test.equal(lastPage(log), 7, 'page 7 reported')
    test.equal(containerX(pv), -7 * kW, 'shown at once')
    test.equal(log.asked[#log.asked], 7, 'and its cell asked for')
    drag(300, 300, -150)
    test.equal(lastPage(log), 8, 'a drag turns to the next page')
    test.equal(containerX(pv), -8 * kW, 'docked on it')
    pv:removeFromParent()
end)

test.case('a page change from inside the move handler does not recurse', function()
    local pv, log = makePages(5)
    local calls = 0
    pv:registerScriptMoveHandler(function()
        calls = calls + 1
        if calls < 100 then pv:setCurrentView(2) end
    end)
    pv:setCurrentView(1)
    test.truthy(calls < 100, 'move handler calls: ' .. calls)
    test.equal(lastPage(log), 2, 'the handler\'s page won')
    test.equal(containerX(pv), -640, 'shown at once')
    pv:removeFromParent()
end)

test.case('a drag cut short by leaving the scene, or by a removal, comes back on its page', function()
    local pv, log = makePages(5)
    local function cutShort(leave, comeBack)
        test.touchBegan(300, 300)
        for i = 1, 14 do test.touchMoved(300 - i * 10, 300) end
        leave()
        test.touchEnded(160, 300) -- the end never reaches the table
        comeBack()
        test.frames(12)
    end
    local away = Scene:create()
    away:retain()
    test.scene:retain()
    cutShort(function()
        Director:getInstance():replaceScene(away)
        test.frames(2)
    end, function()
        Director:getInstance():replaceScene(test.scene)
        test.frames(2)
    end)
    test.equal(containerX(pv), 0, 'after a scene change: on the page docked at last, not between pages')
    drag(300, 300, -150)
    test.equal(containerX(pv), -320, 'the next drag turns the page')

    pv:retain()
    cutShort(function() pv:removeFromParent() end, function() test.scene:addChild(pv) end)
    test.equal(containerX(pv), -320, 'after a removal and re-adding: on its page')
    drag(300, 300, -150)
    test.equal(containerX(pv), -640, 'and it still turns')
    test.equal(lastPage(log), 2, 'reported')
    pv:release()
    pv:removeFromParent()
    away:release()
    test.scene:release()
end)
