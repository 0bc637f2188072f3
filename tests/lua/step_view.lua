-- StepView driven the way a player drives it: drags and taps through the dispatcher,
-- frames at the fixed 1/60 s step. The surface is 1:1 with the design size at 160 DPI,
-- so a drag starts after 7 points.

-- A strip of n items (tags 0 to n - 1) of the given width, centred anchors.
local function strip(n, width)
    local container = Layer:create()
    for i = 0, n - 1 do
        local item = LayerColor:create(Color4B(40 * i, 200, 100, 255), width, 50)
        item:ignoreAnchorPointForPosition(false)
        item:setAnchorPoint(Point(0.5, 0.5))
        container:addChild(item, 0, i)
    end
    return container
end

-- A 300 x 50 view at (100, 400) over three items 100 wide, 10 apart, end tag 3.
local function makeView(events)
    local view = StepView:create(Size(300, 50), nil)
    view:setPosition(Point(100, 400))
    view:setPspace(10)
    view:setShadowY(0)
    view:setEndTag(3)
    view:setContainer(strip(3, 100), nil)
    if events then
        view:registorOnMoveEnd(function(page) events[#events + 1] = 'end ' .. page end)
        view:registorOnMove(function() events[#events + 1] = 'move' end)
        view:registorOnClick(function(item) events[#events + 1] = 'click ' .. item:getTag() end)
    end
    test.scene:addChild(view)
    return view
end

local function offset(view)
    return view:getContainer():getPositionX()
end

-- Waits until text is the last event, then forgets the events seen so far.
local function waitFor(events, text, limit)
    for _ = 1, limit or 120 do
        if events[#events] == text then
            for i = #events, 1, -1 do events[i] = nil end
            return true
        end
        test.frames(1)
    end
    return false
end

-- Down at x, past the threshold (a move that moves nothing), then dx further; released.
local function dragBy(dx, x)
    x = x or 250
    test.touchBegan(x, 425)
    local s = dx < 0 and -1 or 1
    test.touchMoved(x + 8 * s, 425)
    local steps = math.max(1, math.ceil(math.abs(dx) / 10))
    for i = 1, steps do test.touchMoved(x + 8 * s + dx * i / steps, 425) end
    return x + 8 * s + dx
end

test.case('items sit side by side with a spacing before each; pages and the drag range', function()
    local view = makeView()
    local c = view:getContainer()
    test.equal(c:getChildByTag(0):getPositionX(), 60, 'item 0')
    test.equal(c:getChildByTag(1):getPositionX(), 170, 'item 1')
    test.equal(c:getChildByTag(2):getPositionX(), 280, 'item 2')
    test.equal(view:getContentSize().width, 330, 'container width')
    test.equal(view:getViewSize().height, 50, 'view height from the strip')
    test.truthy(view:getFollowNode() and view:getFrontNode(), 'companions made')
    view:goToItemByTag(-2)
    test.equal(offset(view), -110, 'page 2')
    test.equal(view:currentPage(), 2)
    test.equal(view:getFollowNode():getPositionX(), -110, 'follow node moves with it')
    test.equal(view:getFrontNode():getPositionX(), -110, 'front node moves with it')
    -- Drags stop at 0 and at the last page: no overscroll.
    local x = dragBy(-400)
    test.equal(offset(view), -220, 'clamped at the last page')
    test.touchEnded(x, 425)
    test.frames(80)
    x = dragBy(400, 110)
    test.equal(offset(view), 0, 'clamped at the first page')
    test.touchEnded(x, 425)
    view:removeFromParent()
end)

test.case('animated pages: duration from the speed, the 0.2 s tail, then the page', function()
    local events = {}
    local view = makeView(events)
    view:goToItemByTag(2) -- 110 points at 300 points a second: 0.37 s
    test.frames(23)
    test.equal(offset(view), -110, 'arrived')
    test.equal(#events, 0, 'nothing during the tail')
    view:goToItemByTag(3)
    test.frames(1)
    test.equal(offset(view), -110, 'a page asked during the tail is dropped')
    test.truthy(waitFor(events, 'end 2', 14), 'page 2 after the tail')

    -- The page already shown: a move of no length, then the page 0.2 s later.
    view:goToItemByTag(2)
    test.frames(6)
    test.equal(#events, 0, 'not before the tail ends')
    test.truthy(waitFor(events, 'end 2', 10), 'same page again')

    -- Beyond the end tag: the last page, animated even when negative.
    view:goToItemByTag(-5)
    test.frames(3)
    test.truthy(offset(view) > -220 and offset(view) < -110, 'animating: ' .. offset(view))
    test.truthy(waitFor(events, 'end 3', 60), 'last page')
    -- Negative within range: at once, no event.
    local n = #events
    view:goToItemByTag(-1)
    test.equal(offset(view), 0, 'jumped')
    test.equal(view:currentPage(), 1, 'page is its magnitude')
    test.frames(40)
    test.equal(#events, n, 'no move-end for a jump')

    -- A fixed duration, whatever the distance; easing keeps the end points.
    view:setEaseMove(2)
    view:goToItemByTagBySameTime(3, 0.5)
    test.frames(15)
    test.truthy(offset(view) < 0 and offset(view) > -220, 'half way')
    test.truthy(waitFor(events, 'end 3', 30), 'eased move ends')
    test.equal(offset(view), -220, 'at page 3')
    view:removeFromParent()
end)

test.case('a drag released snaps by the half-item thresholds', function()
    local events = {}
    local view = makeView(events)
    local cases = { { -49, 0, 'end 1' }, { -50, 0, 'end 1' }, { -51, -110, 'end 2' }, { -160, -110, 'end 2' },
        { -161, -220, 'end 3' } }
    for _, c in ipairs(cases) do
        view:goToItemByTag(-1)
        local x = dragBy(c[1], 390)
        test.equal(offset(view), c[1], 'released at ' .. c[1])
        test.touchEnded(x, 425)
        test.truthy(waitFor(events, c[3], 90), c[1] .. ' snaps: ' .. tostring(events[#events]))
        test.equal(offset(view), c[2], c[1] .. ' lands')
    end
    -- Within the last pspace points of an item no item decides.
    view:goToItemByTag(-1)
    local x = dragBy(-105, 390)
    test.touchEnded(x, 425)
    test.frames(60)
    test.equal(offset(view), -105, 'stays at -105')
    view:removeFromParent()
end)

test.case('during a move and its tail drags move nothing and a release is a tap', function()
    local events = {}
    local view = makeView(events)
    view:goToItemByTag(2)
    test.frames(23) -- arrived, in the tail
    test.touchBegan(200, 425)
    test.touchMoved(180, 425)
    test.touchMoved(150, 425)
    test.equal(offset(view), -110, 'the drag moved nothing')
    test.touchEnded(150, 425)
    -- (150 - 100) in the view is 160 in the container: item 1.
    test.equal(table.concat(events, ','), 'move,click 1', 'the press tells on-move, lifting is a tap')
    view:removeFromParent()
end)

test.case('two fingers move nothing; the finger left cannot drag and lifts as a tap', function()
    local events = {}
    local view = makeView(events)
    test.touchBegan(150, 425, 1)
    test.touchBegan(300, 425, 2)
    test.touchMoved(100, 425, 1)
    test.touchMoved(250, 425, 2)
    test.equal(offset(view), 0, 'nothing moved with two fingers')
    test.touchEnded(250, 425, 2)
    test.touchMoved(130, 425, 1)
    test.touchMoved(110, 425, 1)
    test.equal(offset(view), 0, 'the remaining finger does not drag')
    test.touchEnded(110, 425, 1)
    test.equal(events[#events], 'click 0', 'a tap where it lifted')
    test.frames(30)
    test.equal(offset(view), 0, 'no snap')
    view:removeFromParent()
end)

test.case('a tap reaches every item under it, from a snapshot, even when the handler empties the strip', function()
    local got = {}
    local view = makeView()
    local extra = LayerColor:create(Color4B(255, 0, 0, 255), 40, 50)
    extra:ignoreAnchorPointForPosition(false)
    extra:setAnchorPoint(Point(0.5, 0.5))
    view:getContainer():addChild(extra, 0, 99)
    extra:setPosition(Point(60, 25))
    view:registorOnClick(function(item)
        got[#got + 1] = item:getTag()
        view:getContainer():removeAllChildren()
        collectgarbage()
    end)
    test.tap(160, 425)
    test.equal(table.concat(got, ','), '0,99', 'both, in child-list order')
    view:unregistorOnClick()
    view:removeFromParent()
end)

test.case('a speed of 0, or a view 0 wide, moves at once and still ends', function()
    local events = {}
    local view = makeView(events)
    view:setMoveSpeed(0)
    view:setEaseMove(-1)
    view:goToItemByTag(3)
    test.truthy(waitFor(events, 'end 3', 20), 'ended')
    test.equal(offset(view), -220, 'at page 3')

    local narrow = StepView:create(Size(0, 50), strip(3, 100))
    narrow:setEndTag(3)
    narrow:registorOnMoveEnd(function(page) events[#events + 1] = 'narrow ' .. page end)
    test.scene:addChild(narrow)
    narrow:goToItemByTag(2)
    test.truthy(waitFor(events, 'narrow 2', 20), 'a 0-wide view ends')
    narrow:removeFromParent()
    view:removeFromParent()
end)

test.case('pages and tags at the ends of the int range go to the end tag without overflowing', function()
    -- The magnitude of INT_MIN fits no int, nor does INT_MAX + 2: a sanitizer build stopped
    -- at the first, a phone got a page from wrapped arithmetic.
    local events = {}
    local view = makeView(events)
    for _, page in ipairs({ -2147483648, 2147483647 }) do
        view:goToItemByTag(-1)
        view:goToItemByTag(page)
        test.truthy(waitFor(events, 'end 3', 60), page .. ' goes to the end tag: ' .. tostring(events[#events]))
        test.equal(offset(view), -220, page .. ' lands on page 3')
    end
    -- A snap past an item tagged INT_MAX goes to the end tag too.
    view:getContainer():getChildByTag(1):setTag(2147483647)
    view:goToItemByTag(-1)
    local x = dragBy(-161, 390)
    test.touchEnded(x, 425)
    test.truthy(waitFor(events, 'end 3', 90), 'the snap: ' .. tostring(events[#events]))
    -- An end tag of INT_MIN: every page request is as far as that, taken at once.
    view:setEndTag(-2147483648)
    view:goToItemByTag(2)
    test.frames(30)
    test.truthy(offset(view) <= 0 and offset(view) >= -220, 'within the strip: ' .. offset(view))
    view:removeFromParent()
end)

test.case('strips replaced in place, mid-move, or with missing tags keep working', function()
    local events = {}
    local view = makeView(events)
    -- Its own container again: kept alive across the emptying.
    view:setContainer(view:getContainer(), nil)
    collectgarbage()
    test.frames(1)
    test.equal(view:getContainer():getChildrenCount(), 3, 'the same items')
    test.equal(view:getContainer():getChildByTag(2):getPositionX(), 280, 'laid out again')

    -- Replaced during an animated move: the next page request is not dropped.
    view:goToItemByTag(3)
    test.frames(5)
    view:setContainer(strip(3, 100), nil)
    view:goToItemByTag(2)
    test.truthy(waitFor(events, 'end 2', 60), 'pages again after the replacement')

    -- Tag 1 missing: the others are placed, nothing fails.
    local gappy = strip(3, 100)
    gappy:getChildByTag(1):setTag(7)
    view:setContainer(gappy, nil)
    test.equal(gappy:getChildByTag(0):getPositionX(), 60, 'item 0 placed')
    test.equal(gappy:getChildByTag(2):getPositionX(), 170, 'item 2 placed next')
    test.equal(view:getContentSize().width, 220, 'two items wide')
    view:setContainer(nil, nil)
    test.truthy(view:getContainer() == gappy, 'null ignored')

    -- A shadow row above the main strip, its own spacing, the same page.
    view:setMspace(20)
    view:setShadowY(5)
    local shadow = strip(3, 60)
    view:setContainer(strip(3, 100), shadow)
    test.equal(shadow:getPositionY(), 55, 'above the strip by shadow y')
    test.equal(view:getViewSize().height, 105, 'view height covers both')
    view:goToItemByTag(-3)
    test.equal(shadow:getPositionX(), -160, 'shadow on page 3')
    view:removeFromParent()
end)

test.case('touch state is reset when hidden, disabled, cancelled or leaving the scene', function()
    local view = makeView()
    local function dragWorks(label)
        view:goToItemByTag(-1)
        local x = dragBy(-40, 300)
        test.equal(offset(view), -40, label)
        test.touchEnded(x, 425)
        test.frames(60)
    end
    dragBy(-30, 300)
    view:setVisible(false)
    test.touchEnded(262, 425)
    view:setVisible(true)
    dragWorks('drags after being hidden mid-drag')

    dragBy(-30, 300)
    view:setTouchEnabled(false)
    view:setTouchEnabled(true)
    dragWorks('drags after being disabled mid-drag')

    dragBy(-30, 300)
    test.touchCancelled(262, 425)
    test.frames(30)
    dragWorks('drags after a cancel')

    -- Under a hidden parent the view takes nothing: no drag, no on-move, no tap.
    local events = {}
    view:registorOnMove(function() events[#events + 1] = 'move' end)
    view:registorOnClick(function() events[#events + 1] = 'click' end)
    local parent = Node:create()
    test.scene:addChild(parent)
    view:retain()
    view:removeFromParent()
    parent:addChild(view)
    view:release()
    parent:setVisible(false)
    view:goToItemByTag(-1)
    local x = dragBy(-40, 300)
    test.touchEnded(x, 425)
    test.tap(160, 425)
    test.equal(offset(view), 0, 'a hidden parent keeps the strip still')
    test.equal(#events, 0, 'and its handlers quiet')
    parent:setVisible(true)
    test.tap(160, 425)
    test.equal(table.concat(events, ','), 'move,click', 'shown again, it taps')
    view:retain()
    view:removeFromParent()
    test.scene:addChild(view)
    view:release()
    parent:removeFromParent()

    view:retain()
    dragBy(-30, 300)
    view:removeFromParent()
    test.touchEnded(262, 425)
    test.scene:addChild(view)
    view:release()
    dragWorks('drags after leaving the scene mid-drag')
    view:removeFromParent()
end)
