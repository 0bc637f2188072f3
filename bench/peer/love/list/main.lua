-- A list of PEER_CELLS rows drawn the way LÖVE games draw one: the visible rows only
-- (worked out from the scroll position in Lua), inside a scissor of the view's rectangle,
-- under a translate by the scroll position; each row a coloured band and the icon.
local P = dofile(os.getenv("PEER_COMMON") .. "/love.lua")
local L = dofile(os.getenv("PEER_COMMON") .. "/list.lua")
local W, H = P.designWidth, P.designHeight
local icon = love.graphics.newImage(love.image.newImageData(P.fileData(os.getenv("PEER_ASSETS") .. "/sprite64.png")))
local scroll = 0
local rowH = L.rowHeight
P.start(function(f)
    scroll = L.scrolled(f)
end, function() end, function()
    local g = love.graphics
    g.setScissor(P.designRect())
    P.designTransform()
    g.translate(0, -scroll)
    local first = math.floor(scroll / rowH)
    local last = math.min(L.cells - 1, math.floor((scroll + H) / rowH))
    for i = first, last do
        local y = i * rowH
        local r, gr, b = L.color(i)
        g.setColor(r / 255, gr / 255, b / 255, 1)
        g.rectangle("fill", 0, y + 2, W, rowH - 4)
        g.setColor(1, 1, 1, 1)
        g.draw(icon, 8, y + (rowH - 64) / 2)
    end
    g.setScissor()
end)
