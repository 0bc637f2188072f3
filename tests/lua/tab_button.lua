-- TabItemButton and TabButton through their bindings: layout read back in pixels, taps
-- through the touch dispatcher, the script's approval of a selection.

-- A w x h sprite of one colour (a render texture's texture).
local function solidSprite(w, h, r, g, b)
    local target = RenderTexture:create(w, h)
    target:beginWithClear(r, g, b, 1)
    target:endDrawing()
    return Sprite:createWithTexture(target:getTexture())
end

local function rgb(x, y)
    local r, g, b = test.pixel(x, y)
    return string.format('%d,%d,%d', r or -1, g or -1, b or -1)
end

local kFaces = { Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255) }

-- Three 100 x 40 tabs (centred anchors) whose sprites sit at x = 220, 320, 420, y = 100,
-- so their positions average (320, 100). Each item gets a coloured face as a child so
-- that its place shows in pixels; the sprites themselves are off to the side.
local function makeTabs()
    -- Whatever an earlier, failed case left behind would take this case's touches.
    test.scene:removeAllChildren()
    local items = Array:create()
    local tabs = {}
    for i = 1, 3 do
        local selected = solidSprite(100, 40, 1, 1, 1)
        local normal = solidSprite(100, 40, 0.2, 0.2, 0.2)
        selected:setPosition(Point(120 + i * 100, 100))
        normal:setPosition(Point(120 + i * 100, 100))
        -- The sprites are the scene's (as a scene file leaves them), away from the bar.
        local holder = Node:create()
        holder:setPosition(Point(0, 600))
        holder:addChild(selected)
        holder:addChild(normal)
        test.scene:addChild(holder)
        local item = TabItemButton:createWithSprites(selected, normal)
        item:setTag(10 + i)
        local face = LayerColor:create(kFaces[i], 100, 40)
        item:addChild(face)
        items:addObject(item)
        tabs[i] = { item = item, selected = selected, normal = normal, holder = holder }
    end
    local bar = TabButton:createWithArray(items)
    test.equal(items:count(), 0, 'the array is emptied')
    test.scene:addChild(bar)
    bar:setTouchEnabled(true)
    return bar, tabs
end

local function cleanup(bar, tabs)
    bar:removeFromParent()
    for _, t in ipairs(tabs) do
        t.holder:removeFromParent()
    end
end

test.case('a tab item takes the selected sprite geometry and switches the two sprites', function()
    local selected = solidSprite(60, 30, 1, 1, 1)
    local normal = solidSprite(60, 30, 0, 0, 0)
    selected:setAnchorPoint(Point(0, 1))
    selected:setPosition(Point(33, 44))
    local item = TabItemButton:createWithSprites(selected, normal)
    test.equal(item:getContentSize().width, 60, 'width')
    test.equal(item:getAnchorPoint().y, 1, 'anchor')
    test.equal(item:getPosition().x, 33, 'position')
    test.truthy(not item:isSelected() and normal:isVisible() and not selected:isVisible(), 'starts deselected')
    item:setSelected(true)
    test.truthy(item:isSelected() and selected:isVisible() and not normal:isVisible(), 'selected')
    test.truthy(item:isTouch(), 'touchable by default')
    item:setTouch(false)
    test.truthy(not item:isTouch(), 'untouchable')
    test.equal(kTabButtonDirectionHorizontal, 0)
    test.equal(kTabButtonDirectionVertical, 1)
end)

test.case('the row is laid out edge to edge and centred on the old average', function()
    local bar, tabs = makeTabs()
    test.equal(bar:getContentSize().width, 300, 'bar width')
    test.equal(bar:getContentSize().height, 40, 'bar height')
    test.equal(bar:getPosition().x, 170, 'bar x')
    test.equal(bar:getPosition().y, 80, 'bar y')
    for i, t in ipairs(tabs) do
        test.equal(t.item:getPosition().x, 50 + (i - 1) * 100, 'tab ' .. i .. ' x')
        test.truthy(t.item:getParent() == bar, 'tab ' .. i .. ' is a child')
    end
    test.frames(1)
    -- Faces: red 170..270, green 270..370, blue 370..470, at y 80..120.
    test.equal(rgb(175, 100), '255,0,0', 'red tab left edge')
    test.equal(rgb(265, 100), '255,0,0', 'red tab right edge')
    test.equal(rgb(275, 100), '0,255,0', 'green tab')
    test.equal(rgb(465, 100), '0,0,255', 'blue tab')
    test.equal(rgb(165, 100), '0,0,0', 'left of the bar')
    test.equal(rgb(475, 100), '0,0,0', 'right of the bar')
    test.equal(rgb(320, 125), '0,0,0', 'above the bar')
    cleanup(bar, tabs)
end)

test.case('the script approves a selection: 1 or true selects, anything else keeps it', function()
    local bar, tabs = makeTabs()
    local calls, answer = {}, nil
    bar:registerScriptTapHandler(function(tag)
        calls[#calls + 1] = tag
        return answer
    end)
    -- nil, false and 2 keep the selection even though the handler ran.
    for _, a in ipairs({ false, 2 }) do
        answer = a
        test.tap(220, 100)
    end
    answer = nil
    test.tap(220, 100)
    test.equal(#calls, 3, 'called each time')
    test.equal(calls[1], 11, 'with the tag')
    test.truthy(not tabs[1].item:isSelected(), 'a refusal leaves it deselected')

    answer = true
    test.tap(320, 100)
    test.truthy(tabs[2].item:isSelected() and tabs[2].selected:isVisible(), 'true selects')
    answer = 1
    test.tap(420, 100)
    test.truthy(tabs[3].item:isSelected(), '1 selects')
    test.truthy(not tabs[2].item:isSelected() and tabs[2].normal:isVisible(), 'the others are deselected')

    -- Tapping the selected tab calls nothing.
    local before = #calls
    test.tap(420, 100)
    test.equal(#calls, before, 'no call for the selected tab')

    -- The tab is looked up where the finger lifts: outside every tab, nothing.
    test.touchBegan(220, 100)
    test.touchMoved(220, 300)
    test.touchEnded(220, 300)
    test.equal(#calls, before, 'lifted outside')
    -- Began on one tab, lifted on another: the other one is asked.
    test.touchBegan(220, 100)
    test.touchEnded(320, 100)
    test.equal(calls[#calls], 12, 'the tab under the lift')
    cleanup(bar, tabs)
end)

test.case('untouchable tabs are skipped; a tab under them takes the tap', function()
    local bar, tabs = makeTabs()
    local calls = {}
    bar:registerScriptTapHandler(function(tag)
        calls[#calls + 1] = tag
        return 1
    end)
    -- Tab 2 laid over tab 1 (child order 1, 2, 3): with tab 1 untouchable tab 2 gets it.
    tabs[2].item:setPosition(Point(60, 20))
    tabs[1].item:setTouch(false)
    test.tap(185, 100)
    test.equal(calls[1], 12, 'the tab beneath')
    -- Where only the untouchable tab lies, the touch is not even claimed.
    local under = Layer:create()
    local reached = 0
    under:registerScriptTouchHandler(function(phase)
        if phase == 'began' then
            reached = reached + 1
        end
        return true
    end, 0, true)
    under:setTouchEnabled(true)
    test.scene:addChild(under)
    test.tap(175, 100)
    test.equal(reached, 1, 'passed on to the layer below')
    -- A touchable tab swallows it (priority -129 comes before 0).
    test.tap(420, 100)
    test.equal(reached, 1, 'swallowed by the bar')
    test.equal(calls[#calls], 13, 'tab 3 tapped')
    -- Hidden, the bar takes nothing.
    bar:setVisible(false)
    test.tap(320, 100)
    test.equal(reached, 2, 'a hidden bar passes touches on')
    under:removeFromParent()
    cleanup(bar, tabs)
end)

test.case('setPriority takes effect at the next registration', function()
    local bar, tabs = makeTabs()
    local first = Layer:create()
    local order = {}
    first:registerScriptTouchHandler(function(phase)
        if phase == 'began' then
            order[#order + 1] = 'layer'
        end
        return false
    end, -200, false)
    first:setTouchEnabled(true)
    test.scene:addChild(first)
    bar:registerScriptTapHandler(function()
        order[#order + 1] = 'bar'
        return 1
    end)
    bar:setPriority(-300)
    test.tap(220, 100)
    test.equal(table.concat(order, ','), 'layer,bar', 'still -129 until re-registered')
    order = {}
    bar:setTouchEnabled(false)
    bar:setTouchEnabled(true)
    test.tap(320, 100)
    test.equal(table.concat(order, ','), 'bar', 'at -300 the bar swallows first')
    first:removeFromParent()
    cleanup(bar, tabs)
end)

test.case('mended: empty bars, foreign children, parented items, a handler that drops the bar', function()
    -- No items: no division by zero, the bar keeps its position.
    local empty = TabButton:createWithArray(Array:create())
    test.equal(empty:getPosition().x, 0, 'empty bar x')
    test.equal(empty:getPosition().y, 0, 'empty bar y')
    test.equal(empty:getContentSize().width, 0, 'empty bar width')

    -- An item that already has a parent is refused and does not move the centre.
    local bar, tabs = makeTabs()
    local owner = Node:create()
    local stray = TabItemButton:createWithSprites(solidSprite(100, 40, 1, 1, 1), solidSprite(100, 40, 0, 0, 0))
    stray:setPosition(Point(5000, 5000))
    owner:addChild(stray)
    local items = Array:create()
    items:addObject(stray)
    local lone = TabItemButton:createWithSprites(solidSprite(100, 40, 1, 1, 1), solidSprite(100, 40, 0, 0, 0))
    lone:setPosition(Point(300, 300))
    items:addObject(lone)
    local other = TabButton:createWithArray(items)
    test.truthy(stray:getParent() == owner, 'the parented item stays with its parent')
    test.equal(other:getContentSize().width, 100, 'only the free item counts')
    test.equal(other:getPosition().x, 250, 'centred on the free item alone')

    -- A child that is no tab item, first in child order over a tab, is skipped.
    local plain = LayerColor:create(Color4B(9, 9, 9, 255), 300, 40)
    bar:addChild(plain, -1)
    local calls = 0
    bar:registerScriptTapHandler(function(tag)
        calls = calls + 1
        -- The handler removes the bar that called it and approves the tab.
        bar:removeFromParent()
        return 1
    end)
    test.tap(320, 100)
    test.equal(calls, 1, 'the tab behind the plain child was tapped')
    test.truthy(bar:getParent() == nil, 'removed by its own handler')
    test.frames(2)
    for _, t in ipairs(tabs) do
        t.holder:removeFromParent()
    end
end)
