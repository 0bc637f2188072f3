-- The bars both sides of the "bars" probe show, in design points (y up, as Courtside
-- places them): PEER_BARS progress bars of 150 x 12 points in four columns, each
-- running from its start value to 0 or 100 and back for ever at PEER_BAR_SPEED (the
-- fraction of the maximum per second).
local P = dofile(os.getenv("PEER_COMMON") .. "/probe.lua")
local B = {}
B.count = P.env("PEER_BARS", 200)
B.width, B.height, B.max = 150, 12, 100
B.speed = P.env("PEER_BAR_SPEED", 1)

-- Bar i's bottom-left corner (1-based i).
function B.position(i)
    local column, row = (i - 1) % 4, math.floor((i - 1) / 4)
    return 8 + column * 158, 8 + row * 22
end

-- Where bar i starts and where it first heads.
function B.start(i)
    return (i * 7) % (B.max + 1), i % 2 == 1 and B.max or 0
end

-- The far end from where a bar has arrived.
function B.turn(value)
    return value >= B.max and 0 or B.max
end

return B
