-- The Courtside side's frame driver: a scene, a per-frame scheduler callback, and an
-- orderly end through the director once the measured frames are done.
local P = dofile(os.getenv("PEER_COMMON") .. "/probe.lua")

local director = Director:getInstance()
P.scene = Scene:create()
director:runWithScene(P.scene)

-- update(f) runs at the start of frame f (after P.tick); done() prints the figures.
function P.start(update, done)
    local ended = false
    director:getScheduler():scheduleScriptFunc(function()
        if ended then
            return
        end
        local f = P.tick()
        if not f then
            ended = true
            P.report("frame_us", P.median(P.frameTimes))
            done()
            director["end"](director)
            return
        end
        update(f)
    end, 0, false)
end

return P
