-- The engine's rendering classes driven from a script, checked by the pixels they draw.
-- The surface is expected at 1:1 with the design size (the driver's default).

local function rgb(x, y)
    local r, g, b = test.pixel(x, y)
    return string.format('%d,%d,%d', r or -1, g or -1, b or -1)
end

test.case('colour layers draw where they stand', function()
    local layer = LayerColor:create(Color4B(0, 255, 0, 255), 20, 10)
    layer:setPosition(Point(10, 30))
    test.scene:addChild(layer)
    test.frames(1)
    test.equal(rgb(15, 35), '0,255,0', 'inside')
    test.equal(rgb(35, 35), '0,0,0', 'right of it')
    test.equal(rgb(15, 25), '0,0,0', 'below it')
    layer:setVisible(false)
    test.frames(1)
    test.equal(rgb(15, 35), '0,0,0', 'hidden')
    layer:removeFromParent()
end)

test.case('a render texture feeds sprites, frames and files', function()
    local target = RenderTexture:create(8, 8)
    target:beginWithClear(0, 0, 1, 1)
    target:endDrawing()
    test.equal(tolua.type(target:getSprite()), 'Sprite')

    local path = FileUtils:getInstance():getWritablePath() .. 'engine_rendering_blue.png'
    test.truthy(target:saveToFile(path), 'saved')
    local sprite = Sprite:create(path)
    test.truthy(sprite, 'sprite from the file')
    test.equal(sprite:getContentSize().width, 8)
    sprite:setPosition(Point(40, 40))
    test.scene:addChild(sprite)

    SpriteFrameCache:getInstance():addSpriteFrame(SpriteFrame:create(path, Rect(0, 0, 4, 4)), 'blue.quarter')
    local quarter = Sprite:createWithSpriteFrameName('blue.quarter')
    test.equal(quarter:getContentSize().width, 4, 'frame size')
    quarter:setAnchorPoint(Point(0, 0))
    quarter:setPosition(Point(4, 4))
    test.scene:addChild(quarter)

    test.frames(1)
    test.equal(rgb(40, 40), '0,0,255', 'sprite centre')
    test.equal(rgb(45, 40), '0,0,0', 'beside the sprite')
    test.equal(rgb(5, 5), '0,0,255', 'frame sprite')
    test.equal(rgb(9, 5), '0,0,0', 'beyond the frame')
    SpriteFrameCache:getInstance():removeSpriteFrameByName('blue.quarter')
    FileUtils:getInstance():removeFile(path)
end)

test.case('a layer script handler sees injected touches', function()
    local phases = {}
    local layer = Layer:create()
    test.scene:addChild(layer)
    layer:registerScriptTouchHandler(function(phase, x, y)
        phases[#phases + 1] = phase
        return x < 50
    end)
    test.touchBegan(10, 10)
    test.touchMoved(20, 10)
    test.touchEnded(30, 10)
    test.touchBegan(60, 10) -- declined: no later phases
    test.touchEnded(60, 10)
    test.equal(table.concat(phases, ','), 'began,moved,ended,began')
    layer:removeFromParent()
end)

test.case('services answer scripts', function()
    local audio = AudioEngine:getInstance()
    audio:setEffectsVolume(0.25)
    test.near(audio:getEffectsVolume(), 0.25, 1e-6)
    test.equal(audio:playEffect('shot.ogg'), 0, 'no sound plays in this build')
    test.equal(UserDefault:getInstance():getIntegerForKey('engine_rendering.absent', 9), 9)
    test.equal(Director:getInstance():getRunningScene(), test.scene)
end)
