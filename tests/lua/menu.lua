-- Menus built by a script: items report taps to their script tap handlers, a lost
-- touch activates nothing, and the gradient layer draws its two ends.

-- Within a few steps per channel: the GPU interpolates at pixel centres.
local function near(x, y, r, g, b, what)
    local pr, pg, pb = test.pixel(x, y)
    local ok = math.abs(pr - r) <= 6 and math.abs(pg - g) <= 6 and math.abs(pb - b) <= 6
    test.truthy(ok, string.format('%s: got %d,%d,%d', what, pr, pg, pb))
end

-- Each case removes its menu: a menu left behind would claim the next case's touches.

local function labelMenu()
    local menu = Menu:create()
    menu:setPosition(Point(0, 0))
    local item = MenuItemLabel:create('Play', 'Arial', 24)
    item:setPosition(Point(200, 200))
    menu:addChild(item)
    test.scene:addChild(menu)
    return menu, item
end

test.case('a tap reaches the item tap handler with the item', function()
    local menu, item = labelMenu()
    local taps = {}
    item:registerScriptTapHandler(function(sender) taps[#taps + 1] = tolua.type(sender) end)
    test.tap(200, 200)
    test.tap(20, 20) -- off the item
    test.equal(table.concat(taps, ','), 'MenuItemLabel', 'one tap on the item')
    item:unregisterScriptTapHandler()
    test.tap(200, 200)
    test.equal(#taps, 1, 'no handler after unregistering')
    menu:removeFromParent()
end)

test.case('hidden or disabled mid-touch: nothing fires, the next tap does', function()
    local menu, item = labelMenu()
    local taps = 0
    item:registerScriptTapHandler(function() taps = taps + 1 end)
    test.touchBegan(200, 200)
    test.truthy(item:isSelected(), 'selected under the finger')
    menu:setVisible(false)
    menu:setVisible(true)
    test.touchEnded(200, 200)
    test.touchBegan(200, 200)
    menu:setEnabled(false)
    menu:setEnabled(true)
    test.touchEnded(200, 200)
    test.equal(taps, 0, 'lost touches fire nothing')
    test.tap(200, 200)
    test.equal(taps, 1, 'the next tap fires')
    menu:removeFromParent()
end)

test.case('a handler may remove its menu', function()
    local menu, item = labelMenu()
    item:registerScriptTapHandler(function() menu:removeFromParent() end)
    test.tap(200, 200)
    test.equal(menu:getParent(), nil, 'removed')
    test.tap(200, 200) -- nothing left to claim it
end)

test.case('a gradient layer draws red at its start and blue at its end', function()
    local layer = LayerGradient:create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Point(1, 0))
    layer:setContentSize(Size(100, 20))
    test.scene:addChild(layer)
    test.frames(1)
    near(1, 10, 255, 0, 0, 'start')
    near(98, 10, 0, 0, 255, 'end')
    near(50, 10, 128, 0, 128, 'middle')
    layer:removeFromParent()
end)
