-- Menus: the carousel, menu and layout widgets. A CircleUi carousel of court themes with
-- page dots (drag it sideways; it snaps one theme at a time and wraps around), a
-- CircleMenu ring of game modes that spins under a swipe and eases the chosen mode to
-- the front, a TabButton bar switching three small panels, a ZLattice board, and an
-- AutoJoinNode strip of stands scrolling behind for ever.

local ui = require("screens.ui")

local screen = {}

-- Before main.lua's court layer (priority 0), which claims every touch it is offered.
local kTouchPriority = -10

local kThemes = {
    { name = "Classic", color = { 0.80, 0.55, 0.30 } },
    { name = "Night", color = { 0.15, 0.20, 0.45 } },
    { name = "Beach", color = { 0.90, 0.80, 0.50 } },
    { name = "Street", color = { 0.45, 0.45, 0.50 } },
    { name = "Arena", color = { 0.70, 0.20, 0.25 } },
}
local kModes = { "1 v 1", "3 v 3", "5 v 5", "Horse", "Dunk", "3-point", "Practice", "Career" }
local kTabs = { "Scores", "Roster", "Plays" }

-- A w x h sprite of one colour (0..1 components), from a render texture.
local function solid(w, h, r, g, b)
    local target = RenderTexture:create(w, h)
    target:beginWithClear(r, g, b, 1)
    target:endDrawing()
    return Sprite:createWithTexture(target:getTexture())
end

local function carouselCard(card, w, h, state)
    local viewW, viewH = w - 24, h - 70
    local carousel = CircleUi:create(Size(viewW, viewH))
    carousel:setPosition(Point(12 + viewW / 2, 40 + viewH / 2))
    carousel:setTouchPriority(kTouchPriority)
    local perW, perH = math.floor(viewW / 3.8), viewH - 20
    local items = Array:create()
    for _, theme in ipairs(kThemes) do
        local c = theme.color
        local item = solid(perW, perH, c[1], c[2], c[3])
        local label = ui.label(theme.name, 22, Color3B(255, 255, 255), ui.boldFont)
        label:setPosition(perW / 2, perH / 2)
        item:addChild(label)
        items:addObject(item)
    end
    carousel:addPersNodes(items, Size(perW, perH))
    carousel:setScaleChild(1.0, 0.45)
    card:addChild(carousel)

    -- Page dots: the page is the theme in the left slot; the centre shows the next one.
    local dots = {}
    for i = 1, #kThemes do
        local dot = LayerColor:create(Color4B(90, 120, 100, 255), 12, 12)
        dot:setPosition(w / 2 + (i - (#kThemes + 1) / 2) * 24 - 6, 16)
        card:addChild(dot)
        dots[i] = dot
    end
    local caption = ui.label("", 17, ui.colors.accent, ui.boldFont)
    caption:setAnchorPoint(Point(1, 0.5))
    caption:setPosition(w - 14, h - 20)
    card:addChild(caption)
    local function showPage(page)
        for i, dot in ipairs(dots) do
            dot:setColor(i == page and Color3B(250, 170, 60) or Color3B(90, 120, 100))
        end
        local centre = kThemes[page % #kThemes + 1]
        caption:setString("Court: " .. centre.name)
        state.page = page
    end
    carousel:registorOnPage(function(page)
        showPage(page)
        print("gallery: menus page " .. page .. " " .. kThemes[page % #kThemes + 1].name)
    end)
    showPage(1)
    return carousel
end

local function ringCard(card, w, h, state)
    -- The ring spans the menu's width with its items' centres: a ball's width is kept
    -- free on each side.
    local menuW, menuH = w - 24 - 72, h - 50
    local menu = CircleMenu:create(Size(menuW, menuH))
    menu:setPosition(Point(12 + 36, 8))
    menu:setTouchPriority(kTouchPriority)
    for i, mode in ipairs(kModes) do
        local ball = Sprite:createWithSpriteFrameName("ball.png")
        ball:setColor(ui.hue((i - 1) / #kModes))
        ball:setTag(i)
        -- Tag 99: the menu shows the name on the front items only.
        local name = ui.label(mode, 18, Color3B(255, 255, 255), ui.boldFont)
        name:setPosition(36, -8)
        name:setTag(99)
        ball:addChild(name)
        menu:addComponent(ball)
    end
    menu:setScaleFactor(0.9)
    card:addChild(menu)
    menu:reloadData()
    local caption = ui.label("", 17, ui.colors.accent, ui.boldFont)
    caption:setAnchorPoint(Point(1, 0.5))
    caption:setPosition(w - 14, h - 20)
    card:addChild(caption)
    local function showMode(tag)
        state.mode = kModes[tag]
        caption:setString("Mode: " .. state.mode)
    end
    menu:registerMoveEndHandler(function(node)
        showMode(node:getTag())
        print("gallery: menus mode " .. state.mode)
    end)
    menu:registerHandler(function(tag)
        showMode(tag)
        print("gallery: menus picked " .. state.mode)
    end)
    showMode(1)
    return menu
end

local function tabsCard(card, w, h, state)
    local tabW, tabH = math.floor((w - 24) / 3), 40
    local y = h - 40 - tabH / 2
    local cx = w / 2
    local items = Array:create()
    local tabs = {}
    for i, name in ipairs(kTabs) do
        -- The two faces stay in the card, where the bar's layout puts the tab.
        local x = cx + (i - 2) * tabW
        local on = solid(tabW - 4, tabH, 0.93, 0.47, 0.14)
        local off = solid(tabW - 4, tabH, 0.11, 0.24, 0.18)
        for _, face in ipairs({ on, off }) do
            face:setPosition(Point(x, y))
            card:addChild(face)
        end
        local item = TabItemButton:createWithSprites(on, off)
        item:setTag(i)
        local label = ui.label(name, 17, Color3B(255, 255, 255), ui.boldFont)
        label:setPosition((tabW - 4) / 2, tabH / 2)
        item:addChild(label)
        items:addObject(item)
        tabs[i] = item
    end
    local bar = TabButton:createWithArray(items)
    card:addChild(bar)
    bar:setTouchEnabled(true)

    -- Three small panels, one shown at a time.
    local panels = {}
    local panelH = y - tabH / 2 - 22
    for i, name in ipairs(kTabs) do
        local panel = LayerColor:create(Color4B(26, 58, 44, 255), w - 24, panelH)
        panel:setPosition(12, 12)
        for line = 1, 3 do
            local text = ui.label(string.format("%s %d: %d", name, line, (i * 17 + line * 9) % 40 + 10), 16)
            text:setAnchorPoint(Point(0, 0.5))
            text:setPosition(12, panelH - line * panelH / 4)
            panel:addChild(text)
        end
        card:addChild(panel)
        panels[i] = panel
    end
    local function showTab(index)
        for i, panel in ipairs(panels) do
            panel:setVisible(i == index)
        end
        state.tab = index
    end
    bar:registerScriptTapHandler(function(tag)
        showTab(tag)
        print("gallery: menus tab " .. kTabs[tag])
        return true
    end)
    tabs[1]:setSelected(true)
    showTab(1)
    return bar
end

local function latticeCard(card, w, h)
    local boardW, boardH = w - 24, h - 52
    local board = LayerColor:create(Color4B(200, 150, 90, 255), boardW, boardH)
    board:setPosition(12, 12)
    card:addChild(board)
    local lattice = ZLattice:create()
    local columns, rows = 6, 4
    lattice:setRect(Rect(0, 0, boardW, boardH), columns, rows)
    board:addChild(lattice)
    -- Players in a few cells.
    local cellW, cellH = math.floor(boardW / columns), math.floor(boardH / rows)
    for _, cell in ipairs({ { 1, 1 }, { 3, 2 }, { 4, 0 }, { 5, 3 }, { 2, 3 } }) do
        local chip = Sprite:createWithSpriteFrameName("chip.png")
        chip:setPosition((cell[1] + 0.5) * cellW, (cell[2] + 0.5) * cellH)
        chip:setScale(math.min(cellW, cellH) * 0.8 / math.max(1, chip:getContentSize().width))
        board:addChild(chip)
    end
    return lattice
end

-- The stands: three panels joined edge to edge; the strip slides left for ever and the
-- panel leaving on the left comes back on the right.
local function standsCard(card, w, h)
    local clipW, clipH = w - 24, h - 48
    local clip = ClipNode:create(Size(clipW, clipH))
    clip:setPosition(Point(12, 12))
    card:addChild(clip)
    local panels = Array:create()
    local colours = { Color4B(120, 40, 40, 255), Color4B(40, 60, 120, 255), Color4B(40, 100, 60, 255) }
    for i = 1, 3 do
        local panel = LayerColor:create(colours[i], 480, clipH)
        for seat = 0, 11 do
            local fan = LayerColor:create(Color4B(230, 220, 200, 255), 14, 14)
            fan:setPosition(20 + seat * 38, clipH / 2 + ((seat % 2 == 0) and 8 or -14))
            panel:addChild(fan)
        end
        local label = ui.label("Stand " .. string.char(64 + i), 16, ui.colors.gold, ui.boldFont)
        label:setPosition(240, clipH - 12)
        panel:addChild(label)
        panels:addObject(panel)
    end
    local strip = AutoJoinNode:createWithNodes(panels, 0)
    strip:setPosition(Point(480, 0))
    clip:addChild(strip)
    strip:runAction(RepeatForever:create(MoveBy:create(2, Point(-180, 0))))
    return strip
end

function screen.build(parent, area)
    local top = ui.heading(parent, area, "Menus",
        "CircleUi, CircleMenu, TabButton, ZLattice and AutoJoinNode.")
    local gap = 10
    local space = top - area.bottom - 3 * gap
    local carouselH = math.floor(space * 0.27)
    local ringH = math.floor(space * 0.28)
    local rowH = math.floor(space * 0.29)
    local standsH = space - carouselH - ringH - rowH
    local state = {}

    local y = top - carouselH
    local carouselView = carouselCard(ui.card(parent, "Court themes", area.x, y, area.width, carouselH),
        area.width, carouselH, state)
    y = y - gap - ringH
    local ring = ringCard(ui.card(parent, "Game modes: swipe the ring", area.x, y, area.width, ringH),
        area.width, ringH, state)
    y = y - gap - rowH
    local halfW = (area.width - gap) / 2
    tabsCard(ui.card(parent, "Tab bar", area.x, y, halfW, rowH), halfW, rowH, state)
    latticeCard(ui.card(parent, "Lattice board", area.x + halfW + gap, y, halfW, rowH), halfW, rowH)
    local stands = standsCard(ui.card(parent, "Stands", area.x, area.bottom, area.width, standsH),
        area.width, standsH)

    return {
        shown = function()
            stands:resumeSchedulerAndActions()
        end,
        hidden = function()
            stands:pauseSchedulerAndActions()
            print(string.format("gallery: menus state page %d mode %s tab %d", state.page or 0,
                state.mode or "-", state.tab or 0))
        end,
    }
end

return screen
