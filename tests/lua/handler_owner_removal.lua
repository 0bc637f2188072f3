-- Handlers that remove or release the object that calls them, inside the call. The
-- owner is held only by the scene (a frame has passed since it was made, so no pending
-- autorelease keeps it), so removing it frees it there and then; the engine must not
-- touch it afterwards (the sanitizer build checks that) nor call anything of it again.

-- Adds object to the scene and lets a frame pass: the scene is then its only holder.
local function adopt(object)
    test.scene:addChild(object)
    test.frames(1)
    return object
end

local function freed(object)
    -- A destroyed engine object raises "invalid 'self'" instead of answering.
    return not pcall(function() return object:getTag() end)
end

test.case('a call-func action removes its own node', function()
    local node = adopt(Node:create())
    local seen, after = nil, false
    local steps = Array:create()
    steps:addObject(CallFuncN:create(function(n)
        seen = tolua.type(n)
        n:removeFromParentAndCleanup(true)
    end))
    steps:addObject(CallFunc:create(function() after = true end))
    node:runAction(Sequence:create(steps))
    test.frames(3)
    test.equal(seen, 'Node', 'the handler ran with its node')
    test.truthy(freed(node), 'the node went with the scene')
    test.equal(after, false, 'nothing of the stopped sequence ran afterwards')
end)

test.case('a call-func action stops the actions of its node and drops it', function()
    local node = adopt(Node:create())
    local calls = 0
    node:runAction(RepeatForever:create(Sequence:createWithTwoActions(
        DelayTime:create(0), CallFunc:create(function()
            calls = calls + 1
            node:stopAllActions()
            node:removeFromParent()
        end))))
    test.frames(4)
    test.equal(calls, 1, 'called once')
    test.truthy(freed(node), 'freed')
end)

test.case('a scheduler entry unschedules itself and another, and removes a node', function()
    local scheduler = Director:getInstance():getScheduler()
    local node = adopt(Node:create())
    local first, second = 0, 0
    local firstId, secondId
    firstId = scheduler:scheduleScriptFunc(function()
        first = first + 1
        scheduler:unscheduleScriptEntry(firstId)
        scheduler:unscheduleScriptEntry(secondId)
        node:removeFromParent()
    end, 0, false)
    secondId = scheduler:scheduleScriptFunc(function() second = second + 1 end, 0, false)
    test.frames(3)
    test.equal(first, 1, 'the first entry ran once')
    test.equal(second, 0, 'the entry unscheduled inside the frame did not run after')
    test.truthy(freed(node), 'freed')
end)

test.case('a touch handler removes its layer when the touch begins', function()
    local layer = adopt(Layer:create())
    local phases = {}
    layer:registerScriptTouchHandler(function(phase)
        phases[#phases + 1] = phase
        layer:removeFromParent()
        return true
    end)
    test.tap(10, 10)
    test.frames(1)
    test.equal(table.concat(phases, ' '), 'began', 'out of the scene, it hears nothing more')
    test.truthy(freed(layer), 'freed')
    test.tap(10, 10)
    test.equal(#phases, 1, 'nothing after it went')
end)

test.case('a touch handler unregisters itself and removes its layer when the touch ends', function()
    local layer = adopt(Layer:create())
    local other = adopt(Layer:create())
    local phases, otherPhases = {}, {}
    layer:registerScriptTouchHandler(function(phase)
        phases[#phases + 1] = phase
        if phase == 'ended' then
            layer:unregisterScriptTouchHandler()
            layer:removeFromParent()
        end
        return true
    end, 0, false)
    other:registerScriptTouchHandler(function(phase)
        otherPhases[#otherPhases + 1] = phase
        return true
    end, 1, false)
    test.tap(10, 10)
    test.equal(table.concat(phases, ' '), 'began ended')
    test.equal(table.concat(otherPhases, ' '), 'began ended', 'the other layer still hears the touch')
    test.frames(1)
    test.truthy(freed(layer), 'freed')
    test.tap(10, 10)
    test.equal(#phases, 2, 'nothing after it went')
    test.equal(#otherPhases, 4, 'the other layer goes on')
    other:removeFromParent()
end)

test.case('a notification observer unregisters itself and removes its target', function()
    local centre = NotificationCenter:getInstance()
    local target = adopt(Node:create())
    local keeper = adopt(Node:create())
    local calls, keeperCalls = 0, 0
    centre:registerScriptObserver(target, function(name)
        calls = calls + 1
        centre:unregisterScriptObserver(target, name)
        target:removeFromParent()
    end, 'handlerOwnerRemoval')
    centre:registerScriptObserver(keeper, function()
        keeperCalls = keeperCalls + 1
    end, 'handlerOwnerRemoval')
    centre:postNotification('handlerOwnerRemoval')
    test.frames(1)
    test.truthy(freed(target), 'freed')
    centre:postNotification('handlerOwnerRemoval')
    test.equal(calls, 1, 'the removed observer ran once')
    test.equal(keeperCalls, 2, 'the other observer heard both')
    centre:unregisterScriptObserver(keeper, 'handlerOwnerRemoval')
    keeper:removeFromParent()
end)
