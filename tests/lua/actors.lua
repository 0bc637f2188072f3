-- Depth-sorted actors and the perspective ring as a player sees them: pixels of the
-- frame, touches through the driver. The animation and sheet are the gallery's.

local assets = '../../examples/gallery/assets/'
local anim, sheet = assets .. 'dribbler.vur', assets .. 'hoop.plist'

local function rgb(x, y)
    local r, g, b = test.pixel(x, y)
    return r, g, b
end

-- Two balls, one tinted blue (which leaves the orange ball dark) and one left orange,
-- overlapping: the lower one covers the other where they meet, whichever was added last.
test.case('the actor lower on screen is drawn in front', function()
    local blue = SortNode:create(anim, 1, sheet)
    local orange = SortNode:create(anim, 2, sheet)
    test.truthy(blue and orange, 'actors made')
    blue:setColor(Color3B(60, 60, 255))
    for _, actor in ipairs({ blue, orange }) do
        actor:registerPosChange(function() end)
        actor:playSection('run')
        test.scene:addChild(actor)
    end
    -- At the first frame of "run" the ball stands 29 points below the actor's centre.
    blue:setPosition(Point(100, 100))
    orange:setPosition(Point(112, 110))
    test.frames(1)
    local r, g, b = rgb(106, 76)
    test.truthy(r < 100 and g < 80, string.format('the dark ball in front: %d,%d,%d', r, g, b))
    blue:setPosition(Point(100, 120))
    test.frames(1)
    r, g, b = rgb(106, 86)
    test.truthy(r > 150 and g > 60 and b < 100, string.format('the orange ball in front: %d,%d,%d', r, g, b))
    blue:removeFromParent()
    orange:removeFromParent()
end)

-- The engine's own position setters reach an actor's position handler on every change,
-- in a loop hot enough to be compiled too (where the setters of plain nodes are called
-- straight from the compiled code, an actor's must still take the way that may call Lua).
test.case('every position change reaches the position handler, in a hot loop too', function()
    local actor = SortNode:create(anim, 4, sheet)
    test.scene:addChild(actor)
    actor:setPosition(Point(0, 40))
    local seen, last = 0, nil
    actor:registerPosChange(function(a, x, y)
        seen = seen + 1
        last = string.format('%d,%d', x, y)
    end)
    for i = 1, 300 do
        actor:setPositionX(i)
    end
    test.equal(seen, 300, 'one event per change')
    test.equal(last, '300,40')
    for i = 1, 300 do
        Node.setPosition(actor, i, -i)
        actor:setPositionY(i)
    end
    test.equal(seen, 900, 'one event per change through either form')
    test.equal(last, '300,300')
    actor:unregisterPosChange()
    actor:removeFromParent()
end)

test.case('a chained walk ends where its last move goes, each move reporting', function()
    local actor = SortNode:create(anim, 3, sheet)
    test.scene:addChild(actor)
    actor:setPosition(Point(50, 50))
    local done = {}
    local first = zcMoveTo:create(0.25, Point(150, 50), 60)
    first:registerCallBack(function(a)
        done[#done + 1] = string.format('%d,%d', a:getPositionX(), a:getPositionY())
        local second = zcMoveTo:create(0.25, Point(150, 150), 0)
        second:registerCallBack(function(b)
            done[#done + 1] = string.format('%d,%d', b:getPositionX(), b:getPositionY())
        end)
        a:moveTo(second)
    end)
    actor:moveTo(first)
    test.frames(8)
    test.truthy(actor:getPositionY() > 80, 'arched above the straight line')
    test.frames(30)
    test.equal(table.concat(done, ' '), '150,50 150,150')
    actor:removeFromParent()
end)

test.case('a drag turns the ring and a tap names the front card', function()
    setVanishingPoint(Point(320, 1000))
    local ring = perspectiveCircleUi:create(Size(400, 100))
    ring:setPosition(Point(320, 300))
    ring:setAngle(-90)
    ring:setTouchSize(Size(400, 100))
    local events = {}
    ring:registorOnMove(function(v) events[#events + 1] = 'move ' .. v end)
    ring:registorOnClick(function(tag) events[#events + 1] = 'click ' .. tag end)
    for i = 1, 4 do
        local card = perspectiveNode:create(assets .. 'card.vur', i, sheet)
        card:setTag(100 + i)
        card:playSection('idle')
        ring:addPersNode(card)
    end
    test.scene:addChild(ring)
    test.frames(1)
    -- Dragging left by more than an eighth of an arc (39 points here) turns the ring one
    -- card on.
    test.touchBegan(320, 280)
    test.touchMoved(290, 280)
    test.touchMoved(275, 280)
    test.touchEnded(275, 280)
    test.frames(15)
    test.equal(ring:getCurrentShow(), 1)
    test.tap(320, 260)
    test.equal(table.concat(events, ','), 'move -1,move -1,move 1,click 102')
    ring:removeFromParent()
    setVanishingPoint(Point(0, 0)) -- the process-wide starting value, for the scripts after this one
end)
