-- CircleUi driven as a player drives it: touches through the dispatcher at the fixed
-- 1/60 s step, pixels read back. 1:1 surface at 160 DPI: drags start after 7 points.
--
-- A 300 x 100 view centred at (250, 500) (lower-left corner (100, 450)) with five 60 x 60
-- items: gap 30, slots at x = -30, 60, 150, 240, 330, 420, 510 (slots 0..6), step 90.

local kY = 500

-- Items of one colour per carousel (the grey pass recolours them anyway); a Lua list
-- stands beside the engine array, which only lives for the frame.
local function makeItems(count)
    local array, list = Array:create(), {}
    for i = 1, count do
        local node = LayerColor:create(Color4B(200, 40 * i, 0, 255), 60, 60)
        node:ignoreAnchorPointForPosition(false)
        array:addObject(node)
        list[i] = node
    end
    return array, list
end

-- Shown (through the scale pass, scale 1 everywhere) unless hidden is set: a hidden
-- carousel takes no touches.
local function makeCarousel(hidden)
    -- Whatever an earlier, failed case left behind would take this case's touches.
    test.scene:removeAllChildren()
    local carousel = CircleUi:create(Size(300, 100))
    carousel:setPosition(Point(250, 500))
    local array, items = makeItems(5)
    test.equal(carousel:addPersNodes(array, Size(60, 60)), 5, 'item count')
    test.scene:addChild(carousel)
    if not hidden then
        carousel:setScaleChild(1, 0)
        test.frames(1)
    end
    local log = { pages = {}, moves = 0, clicks = {} }
    carousel:registorOnPage(function(page) log.pages[#log.pages + 1] = page end)
    carousel:registorOnMove(function(c)
        log.moves = log.moves + 1
        log.mover = c
    end)
    return carousel, items, log
end

local function item(items, i)
    return items[i]
end

-- Which item (1-based) sits in slot 1.
local function itemInSlotOne(items)
    for i = 1, #items do
        if item(items, i):getTag() == 1 then
            return i
        end
    end
end

-- Down at x, one frame (the dragging time must pass SCROLLRATE), then moves of 10
-- points; the first move past the threshold only arms the drag. Then up, and the 0.2 s
-- snap is let run.
local function swipe(x, dx, back)
    test.touchBegan(x, kY)
    test.frames(1)
    local steps = math.max(1, math.ceil(math.abs(dx) / 10))
    for i = 1, steps do
        test.touchMoved(x + dx * i / steps, kY)
    end
    local at = x + dx
    if back then
        at = at + back
        test.touchMoved(at, kY)
    end
    test.touchEnded(at, kY)
    test.frames(14)
end

local function lastPage(log)
    return log.pages[#log.pages]
end

-- The carousel takes a drag: a swipe left shows the next page.
local function acceptsDrags(carousel, items, log, message)
    local before = #log.pages
    local was = itemInSlotOne(items)
    swipe(300, -60)
    test.equal(#log.pages, before + 1, message .. ': a page event after the swipe')
    test.equal(itemInSlotOne(items), was % #items + 1, message .. ': the next item in slot 1')
end

test.case('layout, SCROLLRATE, and the carousel hidden until the first scale pass', function()
    test.near(SCROLLRATE, 0.009999999776482582, 1e-15, 'SCROLLRATE is the float 0.01')
    local carousel, items = makeCarousel(true)
    local xs = { 60, 150, 240, 330, 420 }
    for i = 1, 5 do
        test.equal(item(items, i):getTag(), i, 'slot of item ' .. i)
        test.equal(item(items, i):getPositionX(), xs[i], 'x of item ' .. i)
        test.equal(item(items, i):getPositionY(), 50, 'y of item ' .. i)
        test.equal(item(items, i):getZOrder(), 1, 'z-order')
    end
    test.frames(2)
    test.truthy(not carousel:isVisible(), 'hidden before setScaleChild')
    carousel:setScaleChild(1, 0.5)
    test.truthy(not carousel:isVisible(), 'still hidden before the frame')
    test.frames(1)
    test.truthy(carousel:isVisible(), 'shown by the scale pass')
    -- Centre C = 250 (world). Item 2 at world 250: scale 1; item 1 at 160: 1 - 0.5 x 90/250.
    test.near(item(items, 2):getScale(), 1, 1e-6, 'centre item')
    test.near(item(items, 1):getScale(), 0.82, 1e-6, 'side item')
    test.equal(item(items, 1):getColor().r, 209, 'grey of the side item (int of 0.82 x 255)')
    -- Far items (s <= 0) keep scale and colour: item 5 at world 520, s = 1 - 0.5 x 270/250 > 0;
    -- with B = 2 it drops below 0.
    carousel:setScaleChild(1, 2)
    test.frames(1)
    test.near(item(items, 5):getScale(), 1 - 0.5 * 270 / 250, 1e-6, 'kept from the pass before')
    carousel:removeFromParent()
end)

test.case('mended: the grey is clamped, never wrapped in a byte; a hidden carousel stays hidden', function()
    local carousel, items = makeCarousel(true)
    carousel:setScaleChild(1.5, 0)
    test.frames(1)
    test.equal(item(items, 2):getColor().r, 255, 'scale 1.5 gives white (382 wrapped would be 126)')
    test.frames(1)
    local r, g, b = test.pixel(250, 500)
    test.equal(r + g + b, 765, 'the centre item draws white')
    carousel:setVisible(false)
    test.frames(2)
    test.truthy(not carousel:isVisible(), 'the scale pass does not show it again')
    carousel:removeFromParent()
end)

test.case('drawing is clipped to the view, inside an outer clip too', function()
    local carousel = makeCarousel()
    carousel:setScaleChild(1, 0)
    test.frames(1)
    -- Item 3 spans world x 310..370, item 4 400..460: the view ends at 400.
    local r = test.pixel(340, 500)
    test.truthy(r > 100, 'item 3 inside the view')
    r = test.pixel(430, 500)
    test.equal(r, 0, 'item 4 clipped past the view')
    -- Inside a clip node whose window ends at 300: the intersection, and the outer
    -- rectangle comes back for what is drawn after.
    carousel:retain()
    carousel:removeFromParentAndCleanup(false)
    local clip = ClipNode:create(Size(200, 400))
    clip:setPosition(Point(100, 300))
    carousel:setPosition(Point(150, 200)) -- world (250, 500) again
    clip:addChild(carousel)
    local after = LayerColor:create(Color4B(0, 0, 255, 255), 400, 20)
    after:setPosition(Point(0, 10)) -- clip space y 10..30, world x 100..500
    clip:addChild(after, 5)
    test.scene:addChild(clip)
    carousel:release()
    test.frames(1)
    r = test.pixel(250, 500)
    test.truthy(r > 100, 'item 2 inside both')
    r = test.pixel(340, 500)
    test.equal(r, 0, 'item 3 outside the outer clip')
    local _, _, b = test.pixel(290, 320)
    test.equal(b, 255, 'a sibling after the carousel is drawn in the outer clip')
    _, _, b = test.pixel(310, 320)
    test.equal(b, 0, 'and clipped by it')
    local saved = carousel.m_tParentScissorRect
    test.equal(saved.origin.x, 100, 'the outer rectangle saved for scripts')
    test.equal(saved.size.width, 200, 'its width')
    clip:removeFromParent()
end)

test.case('snaps: a fifth of an item decides, the last move sets the direction, pages wrap', function()
    local carousel, items, log = makeCarousel()
    -- 60-point swipe right: the previous page, 5.
    swipe(200, 60)
    test.equal(log.moves, 1, 'the move handler')
    test.truthy(log.mover == carousel, 'with the carousel')
    test.equal(lastPage(log), 5, 'right from page 1 shows page 5')
    test.equal(itemInSlotOne(items), 5, 'item 5 in slot 1')
    for i = 1, 5 do
        test.equal(item(items, i):getPositionX(), ({ 150, 240, 330, 420, 60 })[i], 'snapped x ' .. i)
    end
    swipe(200, 60)
    test.equal(lastPage(log), 4, 'right again: page 4')
    swipe(300, -60)
    test.equal(lastPage(log), 5, 'left: page 5')
    swipe(300, -60)
    test.equal(lastPage(log), 1, 'left from 5 wraps to 1')
    test.equal(itemInSlotOne(items), 1, 'item 1 back in slot 1')

    -- Shorter than 60 / 5 = 12 points past the drag start: back into place, no page.
    local pages, moves = #log.pages, log.moves
    swipe(300, -20) -- armed at 10, drag start 290, release 280
    test.equal(#log.pages, pages, 'no page for a short drag')
    test.equal(log.moves, moves + 1, 'the move handler still runs')
    test.equal(item(items, 1):getPositionX(), 60, 'slid back')

    -- Left 60 but the last move went right: the snap follows the last move.
    swipe(300, -60, 5)
    test.equal(lastPage(log), 5, 'snapped right, to page 5')
    carousel:removeFromParent()
end)

test.case('mended: a snap left from page total set by setPage reports page 1', function()
    local carousel, items, log = makeCarousel()
    carousel:setPage(2)
    test.equal(lastPage(log), 2, 'setPage reports')
    test.equal(itemInSlotOne(items), 2, 'neighbour page: item 2 in slot 1')
    carousel:setPage(5) -- three pages away: a jump
    test.equal(lastPage(log), 5, 'far setPage reports')
    test.equal(itemInSlotOne(items), 5, 'item 5 in slot 1')
    swipe(300, -60)
    test.equal(lastPage(log), 1, 'page 1, not page total again')
    test.equal(itemInSlotOne(items), 1, 'item 1 in slot 1')
    acceptsDrags(carousel, items, log, 'after the wrap')
    carousel:removeFromParent()
end)

test.case('moveToIndex jumps without an event; out of range it is refused', function()
    local carousel, items, log = makeCarousel()
    carousel:moveToIndex(3)
    test.equal(item(items, 3):getTag(), 1, 'item 3 in slot 1')
    test.equal(item(items, 2):getTag(), 0, 'item 2 parked in slot 0')
    test.equal(item(items, 3):getPositionX(), 60, 'placed at once')
    test.equal(#log.pages, 0, 'no event')
    swipe(300, -60)
    test.equal(lastPage(log), 4, 'drags go on from page 3')

    -- Animated: the target slides in from one step away, then touches work.
    carousel:moveToIndex(1, true)
    test.frames(14)
    test.equal(itemInSlotOne(items), 1, 'item 1 in slot 1')
    test.equal(item(items, 1):getPositionX(), 60, 'slid to its slot')

    -- Outside 1..total nothing slides in: refused, so drags keep working.
    for _, bad in ipairs({ 0, 6, -3 }) do
        carousel:moveToIndex(bad, true)
        test.equal(itemInSlotOne(items), 1, 'refused ' .. bad)
    end
    acceptsDrags(carousel, items, log, 'after out-of-range moveToIndex')
    carousel:removeFromParent()
end)

test.case('the move lock: the handler runs, nothing moves, the next touch is taken at once', function()
    local carousel, items, log = makeCarousel()
    carousel:setCanMove(true)
    swipe(300, -60)
    test.equal(log.moves, 1, 'move handler')
    test.equal(#log.pages, 0, 'no page')
    test.equal(item(items, 1):getPositionX(), 60, 'nothing moved')
    carousel:setCanMove(false)
    acceptsDrags(carousel, items, log, 'unlocked')
    carousel:removeFromParent()
end)

test.case('a tap reports every child under it, in child order', function()
    local carousel, items, log = makeCarousel()
    local tapped = {}
    carousel:registorOnClick(function(node) tapped[#tapped + 1] = node:getTag() end)
    -- Item 2 laid over item 1.
    item(items, 2):setPositionX(80)
    test.tap(170, 500)
    test.equal(table.concat(tapped, ','), '1,2', 'both, in child order')
    test.equal(log.moves, 0, 'no move handler for a tap')
    carousel:removeFromParent()
end)

test.case('mended: cancel, leaving the scene, hiding, disabling and no items all leave it taking drags', function()
    local carousel, items, log = makeCarousel()
    local function halfDrag()
        test.touchBegan(300, kY)
        test.frames(1)
        for i = 1, 4 do
            test.touchMoved(300 - 10 * i, kY)
        end
    end

    halfDrag()
    test.touchCancelled(260, kY)
    test.frames(14)
    test.equal(log.moves, 0, 'a cancel calls no handler')
    test.equal(item(items, 1):getPositionX(), 60, 'slid back after the cancel')
    acceptsDrags(carousel, items, log, 'after a cancel')

    halfDrag()
    carousel:retain()
    carousel:removeFromParentAndCleanup(false)
    test.touchEnded(260, kY)
    test.scene:addChild(carousel)
    carousel:release()
    acceptsDrags(carousel, items, log, 'after leaving the scene mid-drag')

    halfDrag()
    carousel:setVisible(false)
    test.touchEnded(260, kY)
    carousel:setVisible(true)
    acceptsDrags(carousel, items, log, 'after being hidden mid-drag')

    halfDrag()
    carousel:setTouchEnabled(false)
    test.touchEnded(260, kY)
    carousel:setTouchEnabled(true)
    acceptsDrags(carousel, items, log, 'after touches were disabled mid-drag')
    carousel:removeFromParent()

    -- A drag over an empty carousel: nothing to slide, touches must come back anyway.
    local empty = CircleUi:create(Size(300, 100))
    empty:setPosition(Point(250, 500))
    empty:setScaleChild(1, 0)
    test.scene:addChild(empty)
    test.frames(1)
    swipe(300, -60)
    local array, filled = makeItems(5)
    empty:addPersNodes(array, Size(60, 60))
    local pages = {}
    empty:registorOnPage(function(page) pages[#pages + 1] = page end)
    acceptsDrags(empty, filled, { pages = pages }, 'after a drag with no items')
    empty:removeFromParent()
end)

test.case('handlers that remove the carousel', function()
    local carousel, items, log = makeCarousel()
    carousel:retain() -- so that it can be put back
    carousel:registorOnMove(function(c) c:removeFromParent() end)
    swipe(300, -60)
    test.truthy(carousel:getParent() == nil, 'removed by its move handler')
    test.equal(#log.pages, 0, 'the removal ended the gesture: no snap')
    test.scene:addChild(carousel)
    carousel:unregistorOnMove()
    acceptsDrags(carousel, items, log, 'put back')

    carousel:registorOnPage(function() carousel:removeFromParent() end)
    swipe(300, -60)
    test.truthy(carousel:getParent() == nil, 'removed by its page handler')
    carousel:registorOnClick(function() carousel:removeFromParent() end)
    test.scene:addChild(carousel)
    test.tap(250, 500)
    test.truthy(carousel:getParent() == nil, 'removed by its click handler')
    carousel:release()
    test.frames(2)
    -- Dropped for good inside its own handler: the call survives the last release.
    local lone = makeCarousel()
    lone:registorOnMove(function(c) c:removeFromParent() end)
    swipe(300, -60)
    test.truthy(true, 'no crash after the carousel went in its handler')
end)
