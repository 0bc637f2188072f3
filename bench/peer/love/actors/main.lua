-- 1,000 actors, each showing one of the eight frames of actor.png (the same sheet the
-- Courtside side plays, its rectangles read from actor.plist) as a Quad, advancing at
-- 30 frames a second on a 1/60 s step and looping: LÖVE's usual flipbook animation.
-- Half of them start a step later, so each frame advances half.
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local n = P.env("PEER_ACTORS", 1000)
local assets = os.getenv("PEER_ASSETS")
local image = love.graphics.newImage(love.image.newImageData(P.fileData(assets .. "/actor.png")))
local quads = {}
do
    local f = assert(io.open(assets .. "/actor.plist", "rb"))
    local plist = f:read("*a")
    f:close()
    for k, x, y, w, h in plist:gmatch("<key>actor%.swf(%d+)%.png</key>%s*<dict>%s*<key>frame</key>%s*"
        .. "<string>{{(%d+),(%d+)},{(%d+),(%d+)}}</string>") do
        quads[tonumber(k)] = love.graphics.newQuad(tonumber(x), tonumber(y), tonumber(w), tonumber(h),
            image:getDimensions())
    end
end
local frames = #quads
assert(frames == 8, "actor.plist: expected eight frames")
local interval, dt = 1 / 30, 1 / 60
local half = 16 -- the frame's centre: the Courtside actor's position names its stage centre
local actors = {}
for i = 1, n do
    -- The Courtside side's centres in design points; LÖVE's y grows downwards.
    local x, y = (i * 37) % P.designWidth, (i * 91) % P.designHeight
    actors[i] = { x = x - half, y = P.designHeight - y - half, frame = 1, t = 0, playing = i % 2 == 1 }
end
P.start(function(f)
    for i = 1, n do
        local a = actors[i]
        if a.playing then
            a.t = a.t + dt
            if a.t >= interval then
                a.t = 0
                a.frame = a.frame % frames + 1
            end
        elseif f == 1 then
            a.playing = true
        end
    end
end, function()
    local shown = 0
    for i = 1, n do
        shown = shown + actors[i].frame
    end
    P.report("check_frames", shown)
end, function()
    P.designTransform()
    local draw = love.graphics.draw
    for i = 1, n do
        local a = actors[i]
        draw(image, quads[a.frame], a.x, a.y)
    end
end)
