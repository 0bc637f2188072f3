-- A bound getter and setter on an engine object: node:getPositionX(), node:setPosition(x, y).
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local node = Node:create()
P.scene:addChild(node)
local calls = 200000
local gets, sets = {}, {}
P.start(function()
    if not P.measuring() then
        return
    end
    local t0 = P.now()
    for _ = 1, calls do
        local _ = node:getPositionX()
    end
    local t1 = P.now()
    for i = 1, calls do
        node:setPosition(i, 2)
    end
    local t2 = P.now()
    gets[#gets + 1] = (t1 - t0) * 1e9 / calls
    sets[#sets + 1] = (t2 - t1) * 1e9 / calls
end, function()
    P.report("getter_ns", P.median(gets))
    P.report("setter_ns", P.median(sets))
end)
