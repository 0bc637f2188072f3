-- CircleMenu through its bindings and the touch dispatcher, stepped at the fixed 1/60 s
-- frame (the menu's 0.0167 s steps run once a frame). A 400 x 200 menu at (120, 300):
-- ring centre (200, 100) in menu space.

local kOrigin = Point(120, 300)

local function makeItems(count)
    local list, nodes = NodeList(), {}
    for i = 1, count do
        local node = LayerColor:create(Color4B(255, 40 * i, 0, 255), 60, 60)
        node:ignoreAnchorPointForPosition(false)
        node:setTag(100 + i)
        local label = Node:create()
        label:setTag(99)
        node:addChild(label)
        list:push_back(node)
        nodes[i] = node
    end
    return list, nodes
end

-- A touch menu (create(size)) with count items added through addComponent.
local function makeMenu(count)
    -- Whatever an earlier, failed case left behind would take this case's touches.
    test.scene:removeAllChildren()
    local menu = CircleMenu:create(Size(400, 200))
    menu:setPosition(kOrigin)
    local _, nodes = makeItems(count)
    for _, node in ipairs(nodes) do
        menu:addComponent(node)
    end
    test.scene:addChild(menu)
    menu:reloadData()
    test.frames(1)
    return menu, nodes
end

-- An item's angle in degrees (0..360), read back from its place on the ellipse:
-- x = cx - cos(a) cx, y = cy - 5 sin(a) - 10.
local function angle(node)
    local c = (200 - node:getPositionX()) / 200
    local s = (100 - 10 - node:getPositionY()) / 5
    return math.deg(math.atan2(s, c)) % 360
end

local function world(node)
    return node:getPositionX() + kOrigin.x, node:getPositionY() + kOrigin.y
end

test.case('start angles, the ellipse, depth order and the tag-99 labels', function()
    local list = makeItems(5)
    local menu = CircleMenu:create(list, Size(400, 200))
    menu:setPosition(kOrigin)
    test.scene:addChild(menu)
    menu:reloadData()
    test.frames(1)
    local nodes = {}
    for i = 1, 5 do
        nodes[i] = list:at(i - 1)
    end
    test.near(nodes[1]:getScale(), 1.45, 1e-5, 'front item scale')
    test.near(nodes[1]:getPositionX(), 200, 1e-4, 'front item x')
    test.near(nodes[1]:getPositionY(), 85, 1e-4, 'front item y')
    test.near(angle(nodes[2]), 162, 1e-3, 'second item at 90 + 72')
    test.truthy(menu:getTopNode() == nodes[1], 'the front item is the top node')
    test.equal(nodes[1]:getZOrder(), 4, 'front drawn on top')
    local labels = 0
    for i = 1, 5 do
        if nodes[i]:getChildByTag(99):isVisible() then
            labels = labels + 1
            test.truthy(nodes[i]:getZOrder() > 2, 'label on a front item')
        end
    end
    test.equal(labels, 2, 'labels on the two largest only')
    -- The list form takes no touches: a tap on the front item reaches nothing.
    local clicks = 0
    menu:registerHandler(function() clicks = clicks + 1 end)
    test.tap(world(nodes[1]))
    test.equal(clicks, 0, 'no touches for create(items, size)')
    menu:removeFromParent()

    -- Seven items: 360 / 7 in integer division, 51 degrees.
    local seven, sevenNodes = makeMenu(7)
    test.near(angle(sevenNodes[2]), 141, 1e-3, '90 + 51')
    test.near(angle(sevenNodes[7]), (90 + 6 * 51) % 360, 1e-3, 'the ring does not close')
    seven:removeFromParent()
end)

test.case('a swipe spins with inertia, decays by 0.85 and eases the front item to 90', function()
    local menu, nodes = makeMenu(5)
    local ends = {}
    menu:registerMoveEndHandler(function(node) ends[#ends + 1] = node end)
    local clicks = 0
    menu:registerHandler(function() clicks = clicks + 1 end)
    local x, y = 200, 385
    test.touchBegan(x, y)
    test.frames(1)
    -- A first jump of 12 points makes it a swipe; then 8 points a step (2 degrees).
    x = x + 12
    test.touchMoved(x, y)
    test.frames(1)
    for _ = 1, 4 do
        x = x + 8
        test.touchMoved(x, y)
        test.frames(1)
    end
    local before = angle(nodes[1])
    test.touchEnded(x, y)
    test.frames(1)
    local a1 = angle(nodes[1])
    test.near(a1 - before, 1.7, 1e-3, 'first coasting step: 2 x 0.85')
    test.frames(1)
    test.near(angle(nodes[1]) - a1, 1.7 * 0.85, 1e-3, 'then 0.85 of that')
    test.frames(40)
    test.equal(#ends, 1, 'one move-end event')
    test.equal(clicks, 0, 'a swipe is no tap')
    local top = menu:getTopNode()
    test.truthy(ends[1] == top, 'with the top node')
    local off = (angle(top) - 90 + 180) % 360 - 180
    -- The step that reaches 0.1 s applies no rotation: the ease stops a little short.
    test.truthy(math.abs(off) < 5, 'front item eased to about 90, off by ' .. off)
    menu:removeFromParent()
end)

test.case('taps: the front item is reported, back-half items are ignored', function()
    local menu, nodes = makeMenu(5)
    local clicks = {}
    menu:registerHandler(function(tag, node)
        clicks[#clicks + 1] = { tag = tag, node = node }
    end)
    test.tap(world(nodes[1]))
    test.equal(#clicks, 1, 'front tap')
    test.equal(clicks[1].tag, 101, 'its tag')
    test.truthy(clicks[1].node == nodes[1], 'and the item')
    -- Item 3 at 234 degrees is in the back half (z-order below 5 / 2): alone under the
    -- finger, and still ignored.
    test.truthy(nodes[3]:getZOrder() < 2, 'item 3 is at the back')
    test.tap(world(nodes[3]))
    test.equal(#clicks, 1, 'back tap ignored')
    menu:removeFromParent()
end)

test.case('setLockOffset bounds the rotation; unLockOffset frees it', function()
    local menu, nodes = makeMenu(5)
    menu:setLockOffset(30, 2)
    local start = angle(nodes[1])
    local x, y = 200, 385
    test.touchBegan(x, y)
    test.frames(1)
    for _ = 1, 10 do
        x = x + 40 -- 10 degrees a step
        test.touchMoved(x, y)
        test.frames(1)
    end
    local turned = angle(nodes[1]) - start
    test.truthy(turned < 30 and turned > 0, 'bounded below 30, turned ' .. turned)
    menu:unLockOffset()
    for _ = 1, 3 do
        x = x + 40
        test.touchMoved(x, y)
        test.frames(1)
    end
    test.truthy(angle(nodes[1]) - start > turned + 20, 'free again')
    test.touchEnded(x, y)
    test.frames(60)
    menu:removeFromParent()
end)

test.case('mended: no children, cancelled swipes, leaving the scene, handlers that drop the menu', function()
    -- Without children nothing divides by zero and nothing happens.
    local empty = CircleMenu:create(Size(400, 200))
    empty:setPosition(kOrigin)
    test.scene:addChild(empty)
    empty:reloadData()
    empty:update(0.0167)
    empty:updateAngel(0.2)
    test.tap(300, 400)
    test.frames(3)
    test.equal(empty:getTopNode(), nil, 'no top node')
    empty:removeFromParent()

    -- A cancelled swipe ends without a click; the ring still settles.
    local menu, nodes = makeMenu(5)
    local clicks, ends = 0, 0
    menu:registerHandler(function() clicks = clicks + 1 end)
    menu:registerMoveEndHandler(function() ends = ends + 1 end)
    test.touchBegan(world(nodes[1]))
    test.touchCancelled(world(nodes[1]))
    test.equal(clicks, 0, 'a cancelled tap is no click')
    local x, y = world(nodes[1])
    test.touchBegan(x, y)
    test.frames(1)
    test.touchMoved(x + 40, y)
    test.frames(1)
    test.touchCancelled(x + 40, y)
    test.frames(60)
    test.equal(clicks, 0, 'no click after a cancelled swipe')
    test.equal(ends, 1, 'the ring eased to a front item')
    test.tap(world(menu:getTopNode()))
    test.equal(clicks, 1, 'taps work after the cancel')

    -- Out of the scene the menu takes no touches; back in, it does again.
    local under = Layer:create()
    local reached = 0
    under:registerScriptTouchHandler(function(phase)
        if phase == 'began' then
            reached = reached + 1
        end
        return true
    end, 5, true)
    under:setTouchEnabled(true)
    test.scene:addChild(under)
    menu:retain()
    menu:removeFromParentAndCleanup(false)
    test.tap(320, 385)
    test.equal(reached, 1, 'a removed menu no longer takes touches')
    test.scene:addChild(menu)
    menu:release()
    test.tap(world(menu:getTopNode()))
    test.equal(reached, 1, 'back in the scene it swallows them again')
    test.equal(clicks, 2, 'and reports the tap')
    under:removeFromParent()

    -- Handlers that remove the menu that called them.
    menu:retain()
    menu:registerHandler(function() menu:removeFromParent() end)
    test.tap(world(menu:getTopNode()))
    test.truthy(menu:getParent() == nil, 'removed by its click handler')
    menu:release()
    local other, otherNodes = makeMenu(5)
    local removed = false
    other:registerMoveEndHandler(function(node)
        other:removeFromParent()
        removed = true
    end)
    x, y = world(otherNodes[1])
    test.touchBegan(x, y)
    test.frames(1)
    test.touchMoved(x + 60, y)
    test.frames(1)
    test.touchEnded(x + 60, y)
    test.frames(60)
    test.truthy(removed, 'removed by its move-end handler')
    test.frames(2)
    -- And one whose only owner was the scene: the ease ends inside a released menu.
    local lone, loneNodes = makeMenu(5)
    lone:registerMoveEndHandler(function() lone:removeFromParent() end)
    x, y = world(loneNodes[1])
    test.touchBegan(x, y)
    test.frames(1)
    test.touchMoved(x + 60, y)
    test.frames(1)
    test.touchEnded(x + 60, y)
    test.frames(60)
end)
