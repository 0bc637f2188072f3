-- Start-up: an empty scene; the process ends after its first frame.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
P.warm, P.frames = 0, 0
P.start(function() end, function() end)
