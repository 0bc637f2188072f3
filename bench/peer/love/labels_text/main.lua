-- 200 text objects whose text is set every frame: a new text each frame, or with
-- PEER_SAME=1 the text they already show.
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local font = love.graphics.newFont(P.fileData(P.fontPath), 24)
local n = 200
local same = P.env("PEER_SAME", 0) == 1
local texts = {}
for i = 1, n do
    texts[i] = love.graphics.newText(font, "Score " .. i)
end
local times = {}
P.start(function(f)
    local t0 = P.now()
    for i = 1, n do
        texts[i]:set("Score " .. (same and i or f * 7 + i))
    end
    if P.measuring() then
        times[#times + 1] = (P.now() - t0) * 1e6
    end
end, function()
    P.report("loop_us", P.median(times))
end, function()
    for i = 1, n do
        love.graphics.draw(texts[i], 20 + (i % 10) * 70, 20 + math.floor(i / 10) * 60)
    end
end)
