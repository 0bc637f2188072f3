-- A TableView of PEER_CELLS rows, one column, 16 rows to the whole design view, scrolled
-- down PEER_SPEED points every frame: its did-scroll fill asks the Lua cell source for the
-- rows coming into view, which takes recycled cells from dequeueCell (making one only
-- when none is free) and recolours the band; the view clips to its rectangle.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local L = dofile(os.getenv("PEER_COMMON") .. "/list.lua")
local W, H = P.designWidth, P.designHeight
local icon = TextureCache:getInstance():addImage(os.getenv("PEER_ASSETS") .. "/sprite64.png")
local kBand, kIcon = 1, 2
local made = 0
local view = TableView:createTableView(Size(W, H))
view:setLayoutParams(L.rowsPerView, 1)
view:setNumberOfCellsInTableView(L.cells)
view:setScrollBarVisible(false)
view:registerScriptTapHandler(function(table, index)
    local cell = table:dequeueCell()
    if not cell then
        cell = TableViewCell:new_local()
        local band = LayerColor:create(Color4B(0, 0, 0, 255), W, L.rowHeight - 4)
        band:setPosition(0, 2)
        cell:addChild(band, 0, kBand)
        local sprite = Sprite:createWithTexture(icon)
        sprite:setPosition(8 + 32, L.rowHeight / 2)
        cell:addChild(sprite, 1, kIcon)
        made = made + 1
    end
    local r, g, b = L.color(index)
    cell:getChildByTag(kBand):setColor(Color3B(r, g, b))
    return cell
end)
view:reloadData()
P.scene:addChild(view)
local top = view:getContentOffset().y -- the first rows at the top of the view
P.start(function(f)
    view:setContentOffset(Point(0, top + L.scrolled(f)))
end, function()
    P.report("check_cells_made", made)
end)
