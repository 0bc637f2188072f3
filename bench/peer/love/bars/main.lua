-- PEER_BARS progress bars the way a LÖVE game draws one: two filled rectangles of the
-- bar images' colours (LÖVE batches them into one draw), or with PEER_BAR_IMAGES=1 the
-- two images stretched (the same pixels; each texture change ends LÖVE's batch), the
-- fill's width following the value, moved in Lua by the same integer steps as
-- Courtside's bars and turned round at each end.
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local B = dofile(os.getenv("PEER_COMMON") .. "/bars.lua")
local images
if P.env("PEER_BAR_IMAGES", 0) == 1 then
    local assets = os.getenv("PEER_ASSETS")
    local function image(name)
        return love.graphics.newImage(love.image.newImageData(P.fileData(assets .. "/" .. name)))
    end
    images = { back = image("bar_back.png"), fill = image("bar_fill.png") }
end
local dt = 1 / 60
local turns = 0
local bars = {}

local function truncate(v)
    return v < 0 and math.ceil(v) or math.floor(v)
end

-- An animated change: at once when the value is already there, else by ticks.
local set
local function arrived(b)
    turns = turns + 1
    set(b, B.turn(b.value))
end
function set(b, value)
    value = math.max(0, math.min(B.max, value))
    b.animating = false
    if value == b.value then
        arrived(b)
        return
    end
    b.target = value
    b.direction = value - b.value < 1 and -1 or 1
    b.animating = true
end

for i = 1, B.count do
    local x, y = B.position(i)
    local value, target = B.start(i)
    local b = { x = x, y = P.designHeight - y, value = value }
    bars[i] = b
    set(b, target)
end

P.start(function()
    for i = 1, B.count do
        local b = bars[i]
        if b.animating then
            local step = B.max * dt * B.speed * b.direction
            if b.direction > 0 and step < 1 then
                step = 1
            elseif b.direction < 0 and step > -1 then
                step = -1
            end
            b.value = truncate(b.value + step)
            if not ((b.direction > 0 and b.value < b.target) or (b.direction < 0 and b.value > b.target)) then
                b.value = b.target
                b.animating = false
                arrived(b)
            end
        end
    end
end, function()
    P.report("check_turns", turns)
end, function()
    P.designTransform()
    local g = love.graphics
    local w, h = B.width, B.height
    if images then
        local back, fill = images.back, images.fill
        local sw, sh = 1 / back:getWidth(), 1 / back:getHeight()
        for i = 1, B.count do
            local b = bars[i]
            -- b.y is the bar's bottom edge, y down: the back reaches a point past each side.
            g.draw(back, b.x, b.y - h - 1, 0, (w + 2) * sw, (h + 2) * sh)
            if b.value >= 1 then
                g.draw(fill, b.x + 1, b.y - h, 0, w * b.value / B.max * sw, h * sh)
            end
        end
        return
    end
    for i = 1, B.count do
        local b = bars[i]
        g.setColor(40 / 255, 44 / 255, 60 / 255, 1)
        g.rectangle("fill", b.x, b.y - h - 1, w + 2, h + 2)
        if b.value >= 1 then
            g.setColor(90 / 255, 200 / 255, 110 / 255, 1)
            g.rectangle("fill", b.x + 1, b.y - h, w * b.value / B.max, h)
        end
    end
    g.setColor(1, 1, 1, 1)
end)
