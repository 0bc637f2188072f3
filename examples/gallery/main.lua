-- The gallery: the demo game for the desktop runner. For now a court with a ball that
-- follows the finger (the mouse in a window); the widget and animation gallery will
-- grow here.

print("gallery: main.lua started")

local director = Director:getInstance()
local size = director:getWinSize()
local scene = Scene:create()

local court = LayerColor:create(Color4B(40, 110, 60, 255))
scene:addChild(court)

local line = LayerColor:create(Color4B(240, 240, 240, 255), size.width, 8)
line:setPosition(0, size.height / 2 - 4)
scene:addChild(line)

local ballSize = 80
local ball = LayerColor:create(Color4B(230, 120, 30, 255), ballSize, ballSize)
local function placeBall(x, y)
    ball:setPosition(x - ballSize / 2, y - ballSize / 2)
end
placeBall(size.width / 2, size.height * 2 / 3)
scene:addChild(ball)

-- Touches arrive in design points, origin at the bottom left.
court:registerScriptTouchHandler(function(phase, x, y)
    if phase == "began" or phase == "moved" then
        placeBall(x, y)
    end
    return true
end, 0, true)
court:setTouchEnabled(true)

if director:getRunningScene() then
    director:replaceScene(scene) -- after a restart
else
    director:runWithScene(scene)
end

function KV_GO_TO_BACKGROUND()
    print("gallery: to the background")
end

function KV_BACK_FROM_BACKGROUND()
    print("gallery: back from the background")
end
