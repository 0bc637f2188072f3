-- UnfoldListExt and UnfoldListItem driven the way a player drives them: taps and drags
-- through the dispatcher, frames at the fixed 1/60 s step. The surface is 1:1 with the
-- design size at 160 DPI, so a drag starts after 7 points.

local images = {}

-- A w x h image file of one colour, made once per size.
local function image(w, h)
    local key = w .. 'x' .. h
    if not images[key] then
        local target = RenderTexture:create(w, h)
        target:beginWithClear(0.2, 0.4, 0.8, 1)
        target:endDrawing()
        local path = FileUtils:getInstance():getWritablePath() .. 'unfold_list_' .. key .. '.png'
        test.truthy(target:saveToFile(path), 'image saved')
        images[key] = path
    end
    return images[key]
end

local function header(h, tag, subs)
    local item = UnfoldListItem:create(image(200, h))
    item:setTag(tag)
    for _ = 1, subs or 0 do
        item:addSubItems(UnfoldListItem:create(image(180, 30)), Point(0, 5))
    end
    return item
end

local function arrayOf(list)
    local array = Array:create()
    for _, object in ipairs(list) do
        array:addObject(object)
    end
    return array
end

-- The wrapper is centred at (300, 400): the list covers world x 200..400, y 300..500.
local function makeList(headers, gap, clicks, size)
    size = size or Size(200, 200)
    local wrapper = UnfoldListExt:create('list', gap, arrayOf(headers), size, function(tag)
        clicks[#clicks + 1] = tag
    end, false)
    test.truthy(wrapper, 'wrapper created')
    wrapper:setPosition(Point(300, 400))
    test.scene:addChild(wrapper)
    return wrapper
end

local function offsetOf(headers)
    return headers[1]:getParent():getPositionY()
end

test.case('headers stack from the top with a gap above, between and below them', function()
    local clicks = {}
    local h = { header(40, 1), header(60, 2), header(50, 3) }
    local wrapper = makeList(h, 10, clicks, Size(200, 300))
    test.equal(h[1]:getParent():getContentSize().height, 190, 'total height')
    test.equal(h[1]:getPositionY(), 180, 'first top')
    test.equal(h[2]:getPositionY(), 130, 'second top')
    test.equal(h[3]:getPositionY(), 60, 'third top')
    test.equal(h[2]:getPositionX(), 100, 'centred')
    test.equal(wrapper:numberOfItemsInUnfoldList(nil), 3, 'count')
    test.equal(wrapper:UnfoldListItemAtIndex(nil, 1):getTag(), 2, 'item at index 1')
    test.equal(wrapper:UnfoldListItemAtIndex(nil, 3), nil, 'past the end')
    -- The list tells its handler about the (absent) expanded header as it is built.
    test.equal(#clicks, 1, 'one call at creation')
    test.equal(clicks[1], 0, 'no header expanded')
    wrapper:removeFromParent()
end)

test.case('an expanded header measures its shown sub-items; a folded one does not', function()
    local item = header(40, 1, 2)
    test.equal(item:getHeight(), 40, 'folded')
    test.truthy(not item:expand(), 'starts folded')
    item:expand(true)
    test.equal(item:getHeight(), 40 + 70, 'expanded: two sub-items 30 high, 5 apart')
    item:expand(false)
    test.equal(item:getHeight(), 40, 'folded again')

    -- Sub-items stack under one another, each hidden until the header unfolds.
    local top = header(40, 2)
    local first, second = UnfoldListItem:create(image(180, 30)), UnfoldListItem:create(image(180, 30))
    top:addSubItems(first, Point(0, 5))
    top:addSubItems(second, Point(0, 5))
    test.equal(first:getPositionY(), -5, 'first hangs 5 below the header')
    test.equal(second:getPositionY(), -40, 'second hangs 5 below the first')
    test.equal(first:getPositionX(), 100, 'centred')
    test.truthy(not first:isVisible() and not second:isVisible(), 'hidden while folded')
    top:expand(true)
    test.truthy(first:isVisible() and second:isVisible(), 'shown when unfolded')
    test.equal(top:getHeight(), 40 + 70, 'the height covers both')
    top:addSubItems(top, Point(0, 5))
    test.equal(top:getParent(), nil, 'a header is not its own sub-item')
    test.equal(UnfoldListItem:create('no/such/image.png'), nil, 'missing image')
end)

test.case('a tap unfolds a header, folds the others, tells the tag and scrolls it near the top', function()
    local clicks = {}
    -- Tags that are not positions: the list finds headers by tag.
    local h = { header(40, 7), header(60, 3, 2), header(50, 9, 2), header(40, 5) }
    local wrapper = makeList(h, 10, clicks)
    test.equal(offsetOf(h), -40, 'the top of the list shows')

    test.tap(300, 410) -- on the second header (world 440..380)
    test.equal(clicks[#clicks], 3, 'tag of the tapped header')
    test.truthy(h[2]:expand(), 'tapped header unfolded')
    test.equal(h[1]:getParent():getContentSize().height, 310, 're-stacked')
    test.equal(offsetOf(h), 200 - (250 + 10), 'its top one gap below the view top')
    test.frames(10)
    test.equal(offsetOf(h), -60, 'settled there')

    -- The third header, now at world 350..300: unfolding it would scroll past the end.
    test.tap(300, 330)
    test.equal(clicks[#clicks], 9, 'third tag')
    test.truthy(h[3]:expand() and not h[2]:expand(), 'the other folded')
    test.equal(offsetOf(h), 0, 'stops at the end of the list')
    test.equal(h[3]:getPositionY(), 180, 'third top after re-stacking')
    wrapper:removeFromParent()
end)

test.case('the handler hears the tag after the fold and before the re-stack', function()
    local h = { header(40, 1), header(60, 2, 2), header(50, 3, 2) }
    local state = {}
    local wrapper = UnfoldListExt:create('list', 10, arrayOf(h), Size(200, 200), function(tag)
        if tag == 3 then
            state.secondOpen = h[2]:expand()
            state.thirdTop = h[3]:getPositionY()
        end
    end, false)
    wrapper:setPosition(Point(300, 400))
    test.scene:addChild(wrapper)
    local topBefore = h[3]:getPositionY()
    h[2]:expand(true)
    test.tap(300, 300 + offsetOf(h) + h[3]:getPositionY() - 20)
    test.equal(state.secondOpen, false, 'others folded before the call')
    test.equal(state.thirdTop, topBefore, 'not yet re-stacked during the call')
    wrapper:removeFromParent()
end)

test.case('a vertical drag is never a tap; a horizontal one still is', function()
    local clicks = {}
    local h = { header(40, 1), header(60, 2, 2), header(50, 3) }
    local wrapper = makeList(h, 10, clicks)
    local before = #clicks
    test.touchBegan(300, 420)
    test.touchMoved(300, 428)
    test.touchMoved(300, 440)
    test.touchMoved(300, 422)
    test.touchEnded(300, 422)
    test.equal(#clicks, before, 'no tap after a vertical drag')
    test.truthy(not h[2]:expand(), 'nothing unfolded')
    test.frames(30)

    -- Sideways across the header and back onto it: still a tap.
    local y = 300 + offsetOf(h) + h[2]:getPositionY() - 30
    test.touchBegan(250, y)
    for x = 260, 390, 10 do test.touchMoved(x, y) end
    test.touchEnded(350, y)
    test.equal(clicks[#clicks], 2, 'a horizontal drag is a tap')
    test.truthy(h[2]:expand(), 'unfolded')
    wrapper:removeFromParent()
end)

test.case('the top 10 points of the list take no touches; untouchable headers never toggle', function()
    local clicks = {}
    local h = { header(40, 1), header(60, 2) }
    local wrapper = makeList(h, 0, clicks)
    -- Gap 0, total 100 in a 200-point view: the first header spans world 500..460.
    test.equal(300 + offsetOf(h) + h[1]:getPositionY(), 500, 'first header at the top')
    -- Drawing is clipped to the same rectangle: the header's face shows below it only.
    test.frames(1)
    local r, g, b = test.pixel(300, 485)
    test.truthy(b > 150 and r < 100, 'header face drawn: ' .. tostring(r) .. ',' .. tostring(b))
    r, g, b = test.pixel(300, 495)
    test.equal(b, 0, 'the top 10 points are clipped')
    r, g, b = test.pixel(300, 505)
    test.equal(b, 0, 'nothing above the list')
    test.tap(300, 495)
    test.truthy(not h[1]:expand(), 'refused in the top 10 points')
    test.tap(300, 485)
    test.truthy(h[1]:expand(), 'taken below them')
    h[2]:setSub(false)
    local y = 300 + offsetOf(h) + h[2]:getPositionY() - 30
    test.tap(300, y)
    test.truthy(not h[2]:expand(), 'setSub(false) never toggles')
    wrapper:removeFromParent()
end)

test.case('entries that are not headers, and repeated headers, are left out', function()
    local a, b = header(40, 1), header(60, 2)
    local wrapper = UnfoldListExt:create('list', 10,
        arrayOf({ a, Sprite:create(image(200, 40)), a, Node:create(), b }), Size(200, 300), function() end, false)
    test.equal(a:getParent():getContentSize().height, 10 + 40 + 10 + 60 + 10, 'two headers stacked')
    test.equal(a:getPositionY(), 120, 'first top')
    test.equal(b:getPositionY(), 70, 'second top')
    test.equal(wrapper:UnfoldListItemAtIndex(nil, 1), nil, 'a sprite is no header')
end)

test.case('after leaving the scene and coming back the list takes taps again', function()
    local clicks = {}
    local h = { header(40, 1), header(60, 2) }
    local wrapper = makeList(h, 10, clicks)
    wrapper:retain()
    -- A touch down as the list leaves: its end never reaches the list.
    test.touchBegan(300, 400)
    wrapper:removeFromParent()
    test.touchEnded(300, 400)
    test.scene:addChild(wrapper)
    wrapper:release()
    local y = 300 + offsetOf(h) + h[2]:getPositionY() - 30
    test.tap(300, y)
    test.equal(clicks[#clicks], 2, 'tap after re-entry')
    test.frames(15) -- the short list settles back at the top
    y = 300 + offsetOf(h) + h[2]:getPositionY() - 30

    -- Hidden with a touch down: the end still clears it.
    test.touchBegan(300, y)
    wrapper:setVisible(false)
    test.touchEnded(300, y)
    test.tap(300, y)
    test.equal(clicks[#clicks], 2, 'no tap while hidden')
    test.truthy(h[2]:expand(), 'hidden list toggles nothing')
    wrapper:setVisible(true)
    test.touchBegan(300, y)
    test.touchCancelled(300, y)
    test.tap(300, y)
    test.truthy(not h[2]:expand(), 'taps after a cancel')
    wrapper:removeFromParent()
end)

test.case('a handler that removes the list, or a list freed with its headers, is safe', function()
    local h = { header(40, 1), header(60, 2, 2), header(50, 3) }
    local wrapper
    local calls = 0
    wrapper = UnfoldListExt:create('list', 10, arrayOf(h), Size(200, 200), function(tag)
        calls = calls + 1
        if tag ~= 0 then
            wrapper:removeFromParent() -- the last reference to the wrapper and list
            wrapper = nil
            collectgarbage()
        end
    end, false)
    wrapper:setPosition(Point(300, 400))
    test.scene:addChild(wrapper)
    local y = 300 + offsetOf(h) + h[2]:getPositionY() - 30
    test.tap(300, y)
    test.equal(calls, 2, 'handler ran')
    test.frames(2)
    test.equal(wrapper, nil, 'removed')

    -- A header parked in a plain node goes with it.
    local parent = Node:create()
    parent:addChild(header(40, 4, 2))
    test.scene:addChild(parent)
    test.frames(1)
    parent:removeFromParent()
    test.frames(1)
end)
