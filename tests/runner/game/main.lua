-- The runner tests' game: a still court whose pixels the tests check, and a report on
-- standard error of everything that reaches the scripts.

local function say(text)
    io.stderr:write("game: " .. text .. "\n")
end

say("main.lua runs")

local director = Director:getInstance()
local scene = Scene:create()

-- On the 640 x 960 design: a green court, a white half-court line across y 476..484
-- and an orange ball over x 280..360, y 600..680.
local court = LayerColor:create(Color4B(40, 110, 60, 255))
scene:addChild(court)
local line = LayerColor:create(Color4B(240, 240, 240, 255), 640, 8)
line:setPosition(0, 476)
scene:addChild(line)
local ball = LayerColor:create(Color4B(230, 120, 30, 255), 80, 80)
ball:setPosition(280, 600)
scene:addChild(ball)

-- A blue square slides right at 120 points a second along y 100..140: under the
-- runner's fixed step every frame moves it exactly 2 points.
local mover = LayerColor:create(Color4B(40, 80, 220, 255), 40, 40)
mover:setPosition(0, 100)
scene:addChild(mover)
local moved = 0
director:getScheduler():scheduleScriptFunc(function(dt)
    moved = moved + 120 * dt
    mover:setPositionX(moved)
end, 0, false)

-- Touches arrive in design points. A tap in the bottom-left corner ends the game.
court:registerScriptTouchHandler(function(phase, x, y)
    say(string.format("touch %s %.1f %.1f", phase, x, y))
    if phase == "ended" and x < 40 and y < 40 then
        exitGame()
    end
    return true
end, 0, true)
court:setTouchEnabled(true)

if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end

-- Posted by the native-initialisation entry when it was called again after the GL
-- context was lost.
NotificationCenter:getInstance():registerScriptObserver(scene, function(name)
    say("notified " .. name)
end, "event_come_to_foreground")

function KV_GO_TO_BACKGROUND()
    say("to the background")
end

function KV_BACK_FROM_BACKGROUND()
    say("back from the background")
end
