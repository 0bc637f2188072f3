-- Registry row 33 from scripts: the rectangle clipping node, the script-proxy module's
-- event-handler object, interval call, file functions and platform constants, and the
-- engine classes the row relies on rather than registering again.

local function rgb(x, y)
    local r, g, b = test.pixel(x, y)
    return string.format('%d,%d,%d', r or -1, g or -1, b or -1)
end

local function raises(f, pattern, what)
    local ok, message = pcall(f)
    test.truthy(not ok, what .. ' raises')
    test.truthy(ok or string.find(tostring(message), pattern, 1, true) ~= nil,
        what .. ': ' .. tostring(message))
end

test.case('the row adds classes without replacing the engine\'s', function()
    for _, name in ipairs({ 'AnimationManager', 'DrawNode', 'TableView', 'ClippingRectangleNode',
        'ScriptEventHandler', 'ScriptProxy', 'LuaHttpClient' }) do
        test.equal(type(_G[name]), 'table', name)
    end
    -- The engine's draw node keeps its own methods.
    local draw = DrawNode:create()
    test.equal(type(draw.drawSegment), 'function', 'DrawNode:drawSegment')
    test.equal(type(AnimationManager.runAnimationsForSequenceNamed), 'function', 'AnimationManager')
end)

test.case('the clipping node draws its children inside its region only', function()
    local clip = ClippingRectangleNode:create(Rect(10, 10, 50, 40))
    clip:setPosition(Point(100, 100))
    clip:addChild(LayerColor:create(Color4B(255, 128, 0, 255), 300, 300))
    test.scene:addChild(clip)
    test.frames(1)
    test.equal(rgb(112, 112), '255,128,0', 'inside, lower left')
    test.equal(rgb(158, 148), '255,128,0', 'inside, upper right')
    test.equal(rgb(105, 120), '0,0,0', 'left of the region')
    test.equal(rgb(120, 155), '0,0,0', 'above the region')
    test.equal(rgb(165, 120), '0,0,0', 'right of the region')
    -- The region follows the node's scale.
    clip:setScale(2)
    test.frames(1)
    test.equal(rgb(215, 175), '255,128,0', 'scaled, inside')
    test.equal(rgb(225, 175), '0,0,0', 'scaled, right of the region')
    clip:setClippingEnabled(false)
    test.truthy(not clip:isClippingEnabled(), 'disabled')
    test.frames(1)
    test.equal(rgb(300, 300), '255,128,0', 'unclipped when disabled')
    clip:setClippingRegion(Rect(0, 0, -5, 10))
    test.equal(clip:getClippingRegion().size.width, 0, 'a negative width counts as 0')
    clip:removeFromParent()
    raises(function() ClippingRectangleNode:create(5) end, "'create'", 'create(number)')
end)

test.case('the event-handler object calls its function and outlives a handler that drops it', function()
    local seen = {}
    local holder = ScriptEventHandler:create(function(event, value)
        seen[#seen + 1] = event .. '=' .. value
        return value * 2
    end)
    test.equal(holder:notify('score', 21), 42, 'the first result comes back')
    test.equal(holder:notify('tick'), 0, 'value defaults to 0')
    test.equal(table.concat(seen, ','), 'score=21,tick=0', 'events in order')
    test.truthy(holder:getHandler() ~= 0, 'holds a handler')

    local dropping
    dropping = ScriptEventHandler:create(function()
        dropping:release() -- the last reference
        -- Still usable until the call returns.
        return dropping:getHandler() ~= 0 and 1 or 0
    end)
    dropping:retain()
    test.frames(1) -- the autorelease pool lets go of its reference
    test.equal(dropping:notify('drop'), 1, 'alive during its own call')
    dropping = nil
    collectgarbage()

    raises(function() ScriptEventHandler:create(3) end, '[not function]', 'create(number)')
    raises(function() ScriptEventHandler:create() end, "'create'", 'create()')
end)

test.case('the interval call fires at its step and stops when cancelled', function()
    local calls, steps = 0, {}
    local id = ScriptProxy:scheduleInterval(function(dt)
        calls = calls + 1
        steps[#steps + 1] = dt
    end, 0.1)
    test.truthy(id ~= 0, 'an id')
    test.frames(30) -- half a second at 1/60 s
    test.equal(calls, 5, 'every sixth frame')
    for i, dt in ipairs(steps) do
        test.near(dt, 0.1, 0.01, 'step ' .. i)
    end
    ScriptProxy:cancelInterval(id)
    test.frames(30)
    test.equal(calls, 5, 'no call after cancel')
    ScriptProxy:cancelInterval(id) -- twice is harmless
    ScriptProxy:cancelInterval(0)

    -- A handler that cancels itself is not called again.
    local own, ownId = 0, nil
    ownId = ScriptProxy:scheduleInterval(function()
        own = own + 1
        ScriptProxy:cancelInterval(ownId)
    end, 0)
    test.frames(5)
    test.equal(own, 1, 'cancelled from inside its call')

    raises(function() ScriptProxy:scheduleInterval(3, 1) end, '[not function]', 'a number as handler')
    raises(function() ScriptProxy:scheduleInterval(function() end) end, "'scheduleInterval'",
        'a missing interval')
end)

test.case('file functions read through the search paths and refuse paths that leave them', function()
    local text = ScriptProxy:readFile('engine_extensions.lua')
    test.equal(type(text), 'string', 'a file beside the tests')
    test.equal(string.sub(text, 1, 19), '-- Registry row 33 ', 'its text')
    test.truthy(ScriptProxy:isFileExist('engine_extensions.lua'), 'exists')
    test.truthy(#ScriptProxy:fullPathForFilename('engine_extensions.lua') > 0, 'has a full path')

    -- The writable folder is read too.
    local writable = ScriptProxy:getWritablePath()
    test.truthy(#writable > 0, 'a writable path')
    test.truthy(FileUtils:getInstance():writeStringToFile('saved', writable .. '/row33.txt'), 'written')
    test.equal(ScriptProxy:readFile('row33.txt'), 'saved', 'read from the writable folder')

    for _, name in ipairs({ 'missing.txt', '', '../CMakeLists.txt', 'x/../../CMakeLists.txt',
        '/etc/passwd', writable .. '/row33.txt' }) do
        test.equal(ScriptProxy:readFile(name), nil, 'nil for ' .. name)
        test.equal(ScriptProxy:isFileExist(name), false, 'absent: ' .. name)
        test.equal(ScriptProxy:fullPathForFilename(name), '', 'no path for ' .. name)
    end
    FileUtils:getInstance():removeFile(writable .. '/row33.txt')

    raises(function() ScriptProxy:readFile({}) end, "'readFile'", 'a table as name')
    raises(function() ScriptProxy:readFile() end, "'readFile'", 'no name')
end)

test.case('platform constants', function()
    local names = { [kScriptPlatformLinux] = 'linux', [kScriptPlatformAndroid] = 'android',
        [kScriptPlatformIOS] = 'ios' }
    test.equal(kScriptPlatformLinux, 1, 'linux number')
    test.equal(ScriptProxy:getTargetPlatform(), kScriptPlatformLinux, 'this build')
    test.equal(ScriptProxy:getTargetPlatformName(), names[ScriptProxy:getTargetPlatform()], 'its name')
end)

test.case('LuaHttpClient, last in the row, takes the row\'s event-handler object', function()
    local client = LuaHttpClient:createClientWithHandler(ScriptEventHandler:create(function() end))
    test.truthy(client ~= nil, 'a client')
    client:closeClient()
    raises(function() LuaHttpClient:createClientWithHandler(Node:create()) end,
        "'createClientWithHandler'", 'a node as handler object')
end)
