-- 1,000 actors, each a vuRoriNode playing the eight-frame section "loop" of actor.vur
-- (30 frames a second on the 1/60 s tick) and starting it again when it ends, the way
-- games loop an animation. Half of them start a tick later, so each frame advances half.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local n = P.env("PEER_ACTORS", 1000)
local assets = os.getenv("PEER_ASSETS")
local animation, sheet = assets .. "/actor.vur", assets .. "/actor.plist"
assert(loadVuRori(animation, sheet), "actor.vur or actor.plist did not load")
local shown = 0
local function loop(node, _, name)
    node:playSection(name)
end
local actors = {}
for i = 1, n do
    local actor = vuRoriNode:create(animation, i, sheet)
    -- Centres spread over the design view (points, y up).
    actor:setPosition(Point((i * 37) % P.designWidth, (i * 91) % P.designHeight))
    actor:registerScriptTapHandler(loop)
    P.scene:addChild(actor)
    actors[i] = actor
    if i % 2 == 1 then
        actor:playSection("loop")
    end
end
P.start(function(f)
    -- Script callbacks run before the nodes' ticks: starting in frame 2 puts these a tick
    -- behind the others.
    if f == 2 then
        for i = 2, n, 2 do
            actors[i]:playSection("loop")
        end
    end
end, function()
    -- The frame each actor shows at the end, summed: both sides must agree.
    for i = 1, n do
        shown = shown + actors[i]:getCurFrame()
    end
    P.report("check_frames", shown)
end)
