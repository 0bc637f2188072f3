-- 200 text objects created (DejaVu Sans 24) in one frame; the previous 200 are dropped.
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local font = love.graphics.newFont(P.fileData(P.fontPath), 24)
local n = 200
local texts = {}
local times = {}
P.start(function(f)
    local t0 = P.now()
    for i = 1, n do
        texts[i] = love.graphics.newText(font, "Label " .. f .. "-" .. i)
    end
    if P.measuring() then
        times[#times + 1] = (P.now() - t0) * 1e6
    end
end, function()
    P.report("create_us", P.median(times))
end, function()
    for i = 1, n do
        love.graphics.draw(texts[i], 20 + (i % 10) * 70, 20 + math.floor(i / 10) * 60)
    end
end)
