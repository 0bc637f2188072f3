-- The list both sides of the "list" probe show, in design points (P.designWidth x
-- P.designHeight): PEER_CELLS rows, 16 to the view, each a coloured band (2 points of gap
-- above and below) with the 64 x 64 icon 8 points in, scrolled PEER_SPEED points a frame.
local P = dofile(os.getenv("PEER_COMMON") .. "/probe.lua")
local L = {}
L.cells = P.env("PEER_CELLS", 10000)
L.rowsPerView = 16
L.rowHeight = P.designHeight / L.rowsPerView
L.speed = P.env("PEER_SPEED", 37)

-- Row i's band colour (0-based index, 0..255 channels).
function L.color(i)
    return 40 + (i * 53) % 160, 60 + (i * 31) % 120, 90
end

-- How far the list has scrolled from its top in frame f.
function L.scrolled(f)
    return f * L.speed
end

return L
