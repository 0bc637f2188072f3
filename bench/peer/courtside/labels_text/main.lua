-- 200 TrueType labels whose text is set every frame: a new text each frame, or with
-- PEER_SAME=1 the text they already show.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local font, size, n = "DejaVu Sans", 24, 200
local same = P.env("PEER_SAME", 0) == 1
local labels = {}
for i = 1, n do
    local label = LabelTTF:create("Score " .. i, font, size)
    label:setPosition(20 + (i % 10) * 70, 20 + math.floor(i / 10) * 60)
    P.scene:addChild(label)
    labels[i] = label
end
local times = {}
P.start(function(f)
    local t0 = P.now()
    for i = 1, n do
        labels[i]:setString("Score " .. (same and i or f * 7 + i))
    end
    if P.measuring() then
        times[#times + 1] = (P.now() - t0) * 1e6
    end
end, function()
    P.report("loop_us", P.median(times))
end)
