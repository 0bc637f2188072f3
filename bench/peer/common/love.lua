-- The LÖVE side's frame driver: LÖVE's own love.run without its 1 ms sleep per frame
-- (a runner drawing back to back), clearing and presenting like the default loop.
local P = dofile(os.getenv("PEER_COMMON") .. "/probe.lua")

function P.start(update, done, draw)
    local shot = os.getenv("PEER_SHOT")
    function love.run()
        return function()
            love.event.pump()
            for name, a in love.event.poll() do
                if name == "quit" then
                    return a or 0
                end
            end
            local f = P.tick()
            if not f then
                P.report("frame_us", P.median(P.frameTimes))
                done()
                return 0
            end
            update(f)
            if shot and f == P.warm + P.frames + 1 then
                -- PEER_SHOT: the last frame as a PNG, to compare with the runner's --screenshot.
                love.graphics.captureScreenshot(function(image)
                    local out = assert(io.open(shot, "wb"))
                    out:write(image:encode("png"):getString())
                    out:close()
                end)
            end
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            if draw then
                draw()
            end
            love.graphics.present()
        end
    end
end

-- LÖVE's filesystem reads only the game's folders: files elsewhere come in as FileData.
function P.fileData(path)
    local f = assert(io.open(path, "rb"))
    local bytes = f:read("*a")
    f:close()
    return love.filesystem.newFileData(bytes, path:match("[^/]+$"))
end

-- From design points (y down) to the screen's pixels, as Courtside's view maps them.
function P.designTransform()
    local s = P.designScale
    love.graphics.translate((P.width - P.designWidth * s) / 2, (P.height - P.designHeight * s) / 2)
    love.graphics.scale(s)
end

-- The design view's rectangle in screen pixels (for setScissor, which ignores transforms).
function P.designRect()
    local s = P.designScale
    local w, h = P.designWidth * s, P.designHeight * s
    return (P.width - w) / 2, (P.height - h) / 2, w, h
end

P.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

return P
