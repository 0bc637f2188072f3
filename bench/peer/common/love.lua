-- The LÖVE side's frame driver: LÖVE's own love.run without its 1 ms sleep per frame
-- (a runner drawing back to back), clearing and presenting like the default loop.
local P = dofile(os.getenv("PEER_COMMON") .. "/probe.lua")

function P.start(update, done, draw)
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

P.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

return P
