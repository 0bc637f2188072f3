-- 10,000 sprites of PEER_SIZE pixels in one SpriteBatch, every one moved from Lua each frame.
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local size, n = P.env("PEER_SIZE", 1), 10000
local image = love.graphics.newImage(love.image.newImageData(P.fileData(os.getenv("PEER_ASSETS") .. "/sprite" .. size .. ".png")))
local batch = love.graphics.newSpriteBatch(image, n, "dynamic")
local ids = {}
for i = 1, n do
    ids[i] = batch:add(0, 0)
end
local W, H = P.width, P.height
local loops = {}
P.start(function(f)
    local t0 = P.now()
    local fx, fy = f * 3, f * 2
    for i = 1, n do
        batch:set(ids[i], (i * 37 + fx) % W, (i * 91 + fy) % H)
    end
    if P.measuring() then
        loops[#loops + 1] = (P.now() - t0) * 1e6
    end
end, function()
    P.report("loop_us", P.median(loops))
end, function()
    love.graphics.draw(batch)
end)
