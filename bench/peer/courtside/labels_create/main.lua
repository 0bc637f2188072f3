-- 200 TrueType labels created (DejaVu Sans 24) in one frame; the previous 200 leave.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local font, size, n = "DejaVu Sans", 24, 200
P.scene:addChild(LabelTTF:create("warm", font, size)) -- the face is loaded before timing
local holder
local times = {}
P.start(function(f)
    if holder then
        holder:removeFromParentAndCleanup(true)
    end
    holder = Node:create()
    P.scene:addChild(holder)
    local t0 = P.now()
    for i = 1, n do
        local label = LabelTTF:create("Label " .. f .. "-" .. i, font, size)
        label:setPosition(20 + (i % 10) * 70, 20 + math.floor(i / 10) * 60)
        holder:addChild(label)
    end
    if P.measuring() then
        times[#times + 1] = (P.now() - t0) * 1e6
    end
end, function()
    P.report("create_us", P.median(times))
end)
