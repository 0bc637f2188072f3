-- 10,000 sprites of PEER_SIZE pixels in one batch node, every one moved from Lua each frame.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local size, n = P.env("PEER_SIZE", 1), 10000
local batch = SpriteBatchNode:create(os.getenv("PEER_ASSETS") .. "/sprite" .. size .. ".png", n)
P.scene:addChild(batch)
local texture = batch:getTexture()
local sprites = {}
for i = 1, n do
    local s = Sprite:createWithTexture(texture)
    batch:addChild(s)
    sprites[i] = s
end
local W, H = P.width, P.height
local loops = {}
P.start(function(f)
    local t0 = P.now()
    local fx, fy = f * 3, f * 2
    for i = 1, n do
        sprites[i]:setPosition((i * 37 + fx) % W, (i * 91 + fy) % H)
    end
    if P.measuring() then
        loops[#loops + 1] = (P.now() - t0) * 1e6
    end
end, function()
    P.report("loop_us", P.median(loops))
end)
