-- PEER_BARS ExtProgressBars (nine-slice back and fill of one colour each), every one
-- animating towards 0 or 100 all the time: its own tick moves the value and scales the
-- fill, and its bar handler turns it round at each end.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local B = dofile(os.getenv("PEER_COMMON") .. "/bars.lua")
local assets = os.getenv("PEER_ASSETS")
local turns = 0
local function turn(bar)
    turns = turns + 1
    bar:setCurValue(B.turn(bar:getCurValue()), true, B.speed)
end
for i = 1, B.count do
    local bar = ExtProgressBar:create(assets .. "/bar_back.png", assets .. "/bar_fill.png", Size(B.width, B.height))
    bar:setPosition(B.position(i))
    bar:setMaxValue(B.max)
    local value, target = B.start(i)
    bar:setCurValue(value, false)
    bar:registerScriptBarHandler(turn)
    P.scene:addChild(bar)
    bar:setCurValue(target, true, B.speed)
end
P.start(function() end, function()
    P.report("check_turns", turns)
end)
