-- 10,000 objects moving back and forth under a Lua tween loop (LÖVE has no actions).
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local n = 10000
local objects = {}
for i = 1, n do
    objects[i] = { x0 = i % P.width, x = i % P.width, y = i % P.height, t = 0 }
end
local dt = 1 / 60
P.start(function()
    for i = 1, n do
        local o = objects[i]
        local t = (o.t + dt) % 2
        o.t = t
        o.x = o.x0 + (t < 1 and 10 * t or 10 * (2 - t))
    end
end, function() end)
