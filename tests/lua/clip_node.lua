-- ClipNode by its pixels: the window is view-size from the node's origin whatever the
-- scale, and it nests inside an enclosing clip. The surface is 1:1 with the design size.

local function rgb(x, y)
    local r, g, b = test.pixel(x, y)
    return string.format('%d,%d,%d', r or -1, g or -1, b or -1)
end

local function filled(size, colour)
    local layer = LayerColor:create(colour or Color4B(255, 128, 0, 255), size, size)
    return layer
end

test.case('a 100 x 50 window at (20, 30) clips whatever the scale', function()
    for _, scale in ipairs({ 1, 2, 0.5 }) do
        local clip = ClipNode:create(Size(100, 50))
        clip:setPosition(Point(20, 30))
        clip:setScale(scale)
        clip:addChild(filled(400))
        test.scene:addChild(clip)
        test.frames(1)
        -- The scale pivots about the anchor (0, 0): the origin stays at (20, 30).
        test.equal(rgb(21, 31), '255,128,0', 'inside, lower left, scale ' .. scale)
        test.equal(rgb(118, 78), '255,128,0', 'inside, upper right, scale ' .. scale)
        test.equal(rgb(122, 50), '0,0,0', 'right of the window, scale ' .. scale)
        test.equal(rgb(60, 82), '0,0,0', 'above the window, scale ' .. scale)
        test.equal(rgb(18, 50), '0,0,0', 'left of the window, scale ' .. scale)
        test.equal(rgb(60, 28), '0,0,0', 'below the window, scale ' .. scale)
        clip:removeFromParent()
    end
end)

test.case('init gives 600 x 600; setViewSize sets the content size too', function()
    local clip = ClipNode()
    test.truthy(clip:init(), 'init')
    test.equal(clip:getViewSize().width, 600, 'width')
    test.equal(clip:getViewSize().height, 600, 'height')
    clip:setViewSize(Size(30, 40))
    test.equal(clip:getContentSize().height, 40, 'content size follows')
    clip:delete()
end)

test.case('nested clips intersect; an invisible clip node draws nothing and changes nothing', function()
    local outer = ClipNode:create(Size(100, 100))
    outer:setPosition(Point(100, 100))
    test.scene:addChild(outer)
    local inner = ClipNode:create(Size(100, 100))
    inner:setPosition(Point(50, 50)) -- world 150..250: reaches out of the outer window
    inner:addChild(filled(300, Color4B(0, 0, 255, 255)))
    outer:addChild(inner)
    local hidden = ClipNode:create(Size(10, 10))
    hidden:addChild(filled(300, Color4B(255, 0, 0, 255)))
    hidden:setVisible(false)
    outer:addChild(hidden)
    -- Drawn after both: clipped by the outer window alone.
    local after = filled(300, Color4B(0, 255, 0, 255))
    after:setPosition(Point(-50, 0))
    outer:addChild(after, -1)
    local last = LayerColor:create(Color4B(255, 255, 255, 255), 10, 300)
    last:setPosition(Point(85, -100)) -- world x 185..195
    outer:addChild(last, 10)
    test.frames(1)
    test.equal(rgb(160, 160), '0,0,255', 'inner content inside both windows')
    test.equal(rgb(230, 230), '0,0,0', 'inner content beyond the outer window')
    test.equal(rgb(120, 120), '0,255,0', 'behind the inner window: the outer content')
    test.equal(rgb(105, 105), '0,255,0', 'the hidden clip node drew nothing')
    test.equal(rgb(190, 190), '255,255,255', 'drawn after the nested clips, inside the outer window')
    test.equal(rgb(190, 90), '0,0,0', 'and still clipped by the outer window')
    test.equal(rgb(190, 210), '0,0,0', 'above the outer window')
    outer:removeFromParent()
end)

test.case('a surplus argument to create raises the binding error', function()
    local ok, message = pcall(function() return ClipNode:create(Size(10, 10), 5) end)
    test.truthy(not ok, 'raised')
    test.truthy(message:find("'%[no object%]' expected"), message)
end)

test.case('NaN and huge window sizes clip as far as they reach, never wrap', function()
    local nan = 0 / 0
    local cases = {
        { size = Size(nan, nan), at = Point(0, 0), shows = false },
        { size = Size(1e30, 1e30), at = Point(0, 0), shows = true },
        { size = Size(1e30, 1e30), at = Point(-1e30, -1e30), shows = false },
    }
    for i, c in ipairs(cases) do
        local clip = ClipNode:create(c.size)
        clip:setPosition(c.at)
        local inside = filled(100)
        inside:setPosition(Point(50 - c.at.x, 50 - c.at.y)) -- world 50..150
        clip:addChild(inside)
        test.scene:addChild(clip)
        test.frames(1)
        test.equal(rgb(100, 100), c.shows and '255,128,0' or '0,0,0', 'case ' .. i)
        clip:removeFromParent()
    end
end)
