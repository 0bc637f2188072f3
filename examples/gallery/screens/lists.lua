-- Lists: the game's scroll widgets. A league table in a VarnoScrollView whose team column
-- stays put while the statistics beside it scroll sideways (setBothContainer), and the
-- whole table scrolls up and down; a schedule in a second VarnoScrollView, each game
-- with a form bar cut to length by a ClipNode nested inside the scrolling list; and a
-- ClipNode window with a row of balls sliding through it. Drag with a finger or the
-- mouse: the first move decides whether a drag is vertical or sideways.

local ui = require("screens.ui")

local screen = {}

-- Asked before main.lua's court layer (priority 0, which swallows what it claims); the
-- views do not swallow, so the court layer still hears the touch after them.
local kTouchPriority = -10

local kTeams = {
    "Harbor Hawks", "Mesa Comets", "Pine Ridge", "Iron Valley", "Coral Bay", "North Forge",
    "Lakeside", "Granite Park", "Sun Prairie", "Red Rock", "Blue Hollow", "Cedar Point",
    "Fox Run", "Silver Lake", "Oak Harbor", "Stone Bridge", "Maple Grove", "Eagle Pass",
    "Willow Creek", "Summit City", "Riverton", "Bay Shore", "High Plains", "Clearwater",
    "Elm Street", "Kingsport", "Dune Coast", "Frost Hill", "Bright Falls", "West End",
}
local kColumns = { "W", "L", "PCT", "PTS", "REB", "AST", "STL", "BLK", "3PM", "FT%" }

-- Deterministic numbers for team i, column c.
local function stat(i, c)
    local v = (i * 37 + c * 101) % 97
    if c == 3 then
        return string.format(".%03d", 300 + (i * 53) % 600)
    elseif c == 10 then
        return string.format("%d%%", 60 + v % 30)
    end
    return tostring(10 + v)
end

local function rowColour(i)
    return i % 2 == 0 and Color4B(26, 58, 44, 255) or Color4B(20, 46, 35, 255)
end

-- The league table: frozen team names (up container) over sideways statistics (down).
local function standingsCard(card, w, h)
    local viewW, viewH = w - 24, h - 52
    local rowH, nameW, colW = 38, 170, 84
    local rows = #kTeams + 1
    local contentH = rows * rowH
    local tableW = #kColumns * colW

    local view = VarnoScrollView:create(Size(viewW, viewH), nil)
    view:setPosition(Point(12, 12))
    view:setTouchPriority(kTouchPriority)
    view:setContentSize(Size(viewW, contentH))

    local up = LayerColor:create(Color4B(0, 0, 0, 0), nameW, contentH)
    local down = LayerColor:create(Color4B(0, 0, 0, 0), tableW, contentH)
    for r = 1, rows do
        local y = contentH - r * rowH
        local header = r == 1
        local colour = header and Color4B(60, 40, 20, 255) or rowColour(r)
        -- The frozen column is opaque, so the statistics slide under it unseen.
        local nameRow = LayerColor:create(colour, nameW, rowH - 2)
        nameRow:setPosition(0, y)
        up:addChild(nameRow)
        local name = ui.label(header and "Team" or (r - 1) .. ". " .. kTeams[r - 1], 17,
            header and ui.colors.gold or ui.colors.text, header and ui.boldFont or ui.font)
        name:setAnchorPoint(Point(0, 0.5))
        name:setPosition(10, y + rowH / 2)
        up:addChild(name)
        local statRow = LayerColor:create(colour, tableW, rowH - 2)
        statRow:setPosition(0, y)
        down:addChild(statRow)
        for c, column in ipairs(kColumns) do
            local text = header and column or stat(r - 1, c)
            local cell = ui.label(text, 17, header and ui.colors.gold or ui.colors.text,
                header and ui.boldFont or ui.font)
            cell:setPosition((c - 0.5) * colW, y + rowH / 2)
            down:addChild(cell)
        end
    end
    view:setBothContainer(up, down, nameW, tableW)
    -- The top row first.
    view:setContentOffset(Point(0, view:minContainerOffset().y), false)
    card:addChild(view)
    return view
end

-- The schedule: a plain vertical list; each game's form bar is a ClipNode inside it.
local function scheduleCard(card, w, h)
    local viewW, viewH = w - 24, h - 52
    local rowH, games = 44, 40
    local contentH = games * rowH
    local view = VarnoScrollView:create(Size(viewW, viewH), nil)
    view:setPosition(Point(12, 12))
    view:setTouchPriority(kTouchPriority)
    view:setContentSize(Size(viewW, contentH))
    for g = 1, games do
        local y = contentH - g * rowH
        local row = LayerColor:create(rowColour(g), viewW, rowH - 2)
        row:setPosition(0, y)
        view:addChild(row)
        local home, away = kTeams[(g * 7) % #kTeams + 1], kTeams[(g * 11 + 3) % #kTeams + 1]
        local label = ui.label(string.format("%d  %s - %s", g, home:sub(1, 9), away:sub(1, 9)), 14)
        label:setAnchorPoint(Point(0, 0.5))
        label:setPosition(8, y + rowH / 2 + 7)
        view:addChild(label)
        -- Form bar: a full-width gradient of chips, cut by a ClipNode to the win share.
        local share = 0.2 + ((g * 29) % 70) / 100
        local barW = viewW - 16
        local clip = ClipNode:create(Size(barW * share, 8))
        clip:setPosition(Point(8, y + 6))
        for k = 0, 9 do
            local chip = LayerColor:create(Color4B(240, 120 + k * 12, 40, 255), barW / 10, 8)
            chip:setPosition(k * barW / 10, 0)
            clip:addChild(chip)
        end
        view:addChild(clip)
    end
    view:setContentOffset(Point(0, view:minContainerOffset().y), false)
    card:addChild(view)
    return view
end

-- A ClipNode window with a row of balls sliding through it for ever.
local function windowCard(card, w, h)
    local clipW, clipH = w - 24, h - 52
    local clip = ClipNode:create(Size(clipW, clipH))
    clip:setPosition(Point(12, 12))
    clip:addChild(LayerColor:create(Color4B(30, 70, 55, 255), clipW, clipH))
    local strip = Node:create()
    for i = 0, 9 do
        local ball = Sprite:createWithSpriteFrameName("ball.png")
        ball:setPosition(i * 70, clipH / 2 + ((i % 2 == 0) and 30 or -30))
        strip:addChild(ball)
    end
    strip:setPosition(-200, 0)
    clip:addChild(strip)
    local there = MoveBy:create(3, Point(clipW, 0))
    local back = MoveBy:create(3, Point(-clipW, 0))
    strip:runAction(RepeatForever:create(Sequence:createWithTwoActions(there, back)))
    card:addChild(clip)
    return strip
end

function screen.build(parent, area)
    local top = ui.heading(parent, area, "Lists",
        "VarnoScrollView with a frozen column beside a sideways table, a scrolling schedule and ClipNode windows.")
    local gap = 12
    local tableH = math.floor((top - area.bottom - gap) * 0.56)
    local standings = ui.card(parent, "League table: drag up, down or sideways", area.x, top - tableH,
        area.width, tableH)
    local tableView = standingsCard(standings, area.width, tableH)

    local lowerH = top - tableH - gap - area.bottom
    local halfW = (area.width - gap) / 2
    local schedule = ui.card(parent, "Schedule", area.x, area.bottom, halfW, lowerH)
    local scheduleView = scheduleCard(schedule, halfW, lowerH)
    local window = ui.card(parent, "Clip node window", area.x + halfW + gap, area.bottom, halfW, lowerH)
    local balls = windowCard(window, halfW, lowerH)

    -- How far each list was scrolled from its top, and the sideways table's x.
    local function report(name, view)
        local scrolled = view:getContentOffset().y - view:minContainerOffset().y
        local down = view:getDownContainer()
        print(string.format("gallery: lists %s scrolled %d down %d", name, math.floor(scrolled + 0.5),
            down and math.floor(down:getPositionX() + 0.5) or 0))
    end
    return {
        shown = function()
            balls:resumeSchedulerAndActions()
        end,
        hidden = function()
            balls:pauseSchedulerAndActions()
            report("table", tableView)
            report("schedule", scheduleView)
        end,
    }
end

return screen
