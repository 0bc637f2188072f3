-- Shared by the Courtside and LÖVE sides of every peer probe: one clock, one way to
-- make the GPU finish, one report format. Loaded with dofile(PEER_COMMON .. "/probe.lua").
-- Lines go to stdout as "peer: <metric> <value>"; scripts/bench-peer collects them.
local ffi = require("ffi")
ffi.cdef([[
typedef struct { long tv_sec; long tv_nsec; } peer_timespec;
int clock_gettime(int clock, peer_timespec* t);
void glFinish(void);
]])

local P = {}
local ts = ffi.new("peer_timespec")

-- Monotonic wall clock in seconds (CLOCK_MONOTONIC is 1 on Linux).
function P.now()
    ffi.C.clock_gettime(1, ts)
    return tonumber(ts.tv_sec) + tonumber(ts.tv_nsec) * 1e-9
end

-- glFinish from the GL library the process already has: Courtside links GLESv2, LÖVE
-- loads libGL through SDL (not into the global namespace, hence the explicit load).
local finish
if pcall(function() return ffi.C.glFinish end) then
    finish = ffi.C.glFinish
else
    finish = ffi.load("libGL.so.1").glFinish
end
function P.finish()
    finish()
end

function P.env(name, default)
    local v = os.getenv(name)
    if v == nil or v == "" then
        return default
    end
    return tonumber(v) or v
end

P.width, P.height = 720, 1280
-- Courtside's scene is in design points: 640 x 1136 shown whole on the 720 x 1280 screen
-- (scale 1.125, a one-pixel band above and below). Probes that want the same pixels on
-- both sides place things in these points; the LÖVE side applies P.designTransform().
P.designWidth, P.designHeight = 640, 1136
P.designScale = math.min(P.width / P.designWidth, P.height / P.designHeight)
P.warm = P.env("PEER_WARM", 20)
P.frames = P.env("PEER_FRAMES", 100)

function P.median(samples)
    local s = {}
    for i = 1, #samples do
        s[i] = samples[i]
    end
    table.sort(s)
    local n = #s
    if n == 0 then
        return 0
    end
    if n % 2 == 1 then
        return s[(n + 1) / 2]
    end
    return (s[n / 2] + s[n / 2 + 1]) / 2
end

function P.report(metric, value)
    io.stdout:write(string.format("peer: %s %.4f\n", metric, value))
    io.stdout:flush()
end

-- The same deterministic motion on both sides: sprite i's position in frame f.
function P.spritePosition(i, f)
    return (i * 37 + f * 3) % P.width, (i * 91 + f * 2) % P.height
end

-- Frame driver state shared by the sides: call P.tick() first thing in each frame's
-- update. It finishes the previous frame's rendering, records its wall time, and
-- returns the frame number (1-based) or nil once the run is over.
local frame, last = 0, nil
P.frameTimes = {}
function P.tick()
    P.finish()
    local t = P.now()
    if last and frame > P.warm then
        P.frameTimes[#P.frameTimes + 1] = (t - last) * 1e6
    end
    last = t
    frame = frame + 1
    if frame > P.warm + P.frames + 1 then
        return nil
    end
    return frame
end
function P.measuring()
    return frame > P.warm
end

return P
