-- Rosters: the game's table widgets. A TableView of player cards three across, with its
-- scroll bar, cards that slide in from the right on every reload, a tint under the
-- finger and a flash on a tap, and buttons that insert a player at the top or remove
-- the first one; under it a PageView of team pages with page dots that follow the page
-- it docks on.

local ui = require("screens.ui")

local screen = {}

-- Before main.lua's court layer, as on the Lists screen; neither widget swallows.
local kTouchPriority = -10

local kFirst = { "Ace", "Bo", "Cy", "Dee", "Eli", "Finn", "Gus", "Hal", "Ivo", "Jax", "Kai", "Lou" }
local kLast = { "Reyes", "Okafor", "Lind", "Moreau", "Tanaka", "Silva", "Brandt", "Novak" }
local kPositions = { "PG", "SG", "SF", "PF", "C" }
local kTeams = { "Harbor Hawks", "Mesa Comets", "Pine Ridge", "Iron Valley", "Coral Bay", "North Forge" }

local function player(serial)
    return {
        name = kFirst[serial % #kFirst + 1] .. " " .. kLast[(serial * 7) % #kLast + 1],
        number = (serial * 13) % 99,
        position = kPositions[serial % #kPositions + 1],
        points = 4 + (serial * 29) % 27,
    }
end

-- A card cell: its parts are found again by tag when the cell is reused.
local kFace, kName, kLine = 1, 2, 3
local function fillCard(cell, p, w, h)
    local face = cell:getChildByTag(kFace)
    if not face then
        face = LayerColor:create(Color4B(36, 80, 60, 255), w - 8, h - 8)
        face:setPosition(4, 4)
        cell:addChild(face, 0, kFace)
        local name = ui.label("", 17, ui.colors.text, ui.boldFont)
        name:setPosition(w / 2, h / 2 + 14)
        cell:addChild(name, 1, kName)
        local line = ui.label("", 15, ui.colors.dim)
        line:setPosition(w / 2, h / 2 - 14)
        cell:addChild(line, 1, kLine)
    end
    face:setColor(Color3B(36, 80, 60))
    cell:getChildByTag(kName):setString(p.name)
    cell:getChildByTag(kLine):setString(string.format("#%d  %s  %d pts", p.number, p.position, p.points))
end

local function rosterCard(card, w, h, buttons)
    local viewW, viewH = w - 24, h - 120
    local players, serial = {}, 0
    for _ = 1, 45 do
        serial = serial + 1
        players[#players + 1] = player(serial)
    end
    local view = TableView:createTableView(Size(viewW, viewH))
    view:setPosition(Point(12, 12))
    view:setDefaultTouchPriority(kTouchPriority)
    view:setLayoutParams(3, 3)
    local cellW, cellH = viewW / 3, viewH / 3
    view:registerScriptTapHandler(function(table, index)
        local cell = table:dequeueCell() or TableViewCell:new_local()
        fillCard(cell, players[index + 1], cellW, cellH)
        return cell
    end)
    local held
    local function release()
        if held then
            local face = held:getChildByTag(kFace)
            if face then face:setColor(Color3B(36, 80, 60)) end
            held = nil
        end
    end
    view:registerOnClickScriptTapHandler(function(phase, index, cell)
        if phase == "began" then
            release()
            held = cell
            cell:getChildByTag(kFace):setColor(Color3B(90, 140, 110))
        elseif phase == "ended" then
            release()
            local face = cell:getChildByTag(kFace)
            face:setColor(Color3B(238, 120, 36))
            face:runAction(Sequence:createWithTwoActions(DelayTime:create(0.2),
                CallFuncN:create(function(node) node:setColor(Color3B(36, 80, 60)) end)))
            print(string.format("gallery: rosters tapped %d %s", index, players[index + 1].name))
        end
    end)
    view:registerOnMoveHandler(release)
    local function reload()
        view:setNumberOfCellsInTableView(#players)
        view:setAnimationIn(true)
        view:reloadData()
    end
    reload()
    card:addChild(view)

    local bw = 150
    buttons.insert = ui.button(card, "Insert", 12, h - 100, bw, 48)
    buttons.remove = ui.button(card, "Remove", 24 + bw, h - 100, bw, 48)
    buttons.reload = ui.button(card, "Reload", 36 + 2 * bw, h - 100, bw, 48)
    function buttons.insertPlayer()
        serial = serial + 1
        table.insert(players, 1, player(serial))
        view:setNumberOfCellsInTableView(#players)
        view:insertCellAtIndex(0)
        print("gallery: rosters insert " .. #players)
    end
    function buttons.removePlayer()
        if #players == 0 then return end
        release()
        table.remove(players, 1)
        view:removeCellAtIndex(0)
        view:setNumberOfCellsInTableView(#players)
        view:reloadData()
        print("gallery: rosters remove " .. #players)
    end
    buttons.reloadPlayers = reload
    return view
end

local function teamCard(card, w, h)
    local viewW, viewH = w - 24, h - 84
    local pages = PageView:create()
    pages:setPosition(Point(12, 40))
    pages:addView(#kTeams, Size(viewW, viewH), Size(viewW, viewH), kTouchPriority)
    pages:registerScriptTapHandler(function(cell, index)
        cell = cell or TableViewCell:new_local()
        cell:removeAllChildren()
        local face = LayerColor:create(Color4B(20 + index * 18, 60, 110 - index * 10, 255), viewW - 16, viewH)
        face:setPosition(8, 0)
        cell:addChild(face)
        local name = ui.label(kTeams[index + 1], 30, ui.colors.text, ui.boldFont)
        name:setPosition(viewW / 2, viewH / 2 + 16)
        cell:addChild(name)
        local note = ui.label(string.format("page %d of %d: drag sideways", index + 1, #kTeams), 17, ui.colors.dim)
        note:setPosition(viewW / 2, viewH / 2 - 24)
        cell:addChild(note)
        return cell
    end)
    local dots = {}
    for i = 1, #kTeams do
        local dot = LayerColor:create(Color4B(255, 255, 255, 255), 14, 14)
        dot:setPosition(w / 2 + (i - (#kTeams + 1) / 2) * 26 - 7, 16)
        card:addChild(dot)
        dots[i] = dot
    end
    local function showPage(page)
        for i, dot in ipairs(dots) do
            dot:setColor(i == page + 1 and Color3B(238, 120, 36) or Color3B(110, 130, 120))
        end
    end
    pages:registPageCallBackHandler(function(page)
        showPage(page)
        print("gallery: rosters page " .. page)
    end)
    card:addChild(pages)
    pages:setViewSize(Size(viewW, viewH), Size(viewW, viewH))
    showPage(0)
    return pages
end

function screen.build(parent, area)
    local top = ui.heading(parent, area, "Rosters",
        "TableView of player cards with a scroll bar, slide-in, tap feedback, insert and remove; a PageView of teams.")
    local gap = 12
    local rosterH = math.floor((top - area.bottom - gap) * 0.66)
    local buttons = {}
    local roster = ui.card(parent, "Players: drag up or down, tap a card", area.x, top - rosterH, area.width, rosterH)
    rosterCard(roster, area.width, rosterH, buttons)
    local teamsH = top - rosterH - gap - area.bottom
    local teams = ui.card(parent, "Teams", area.x, area.bottom, area.width, teamsH)
    teamCard(teams, area.width, teamsH)

    local pressing
    return {
        touch = function(phase, x, y)
            if phase == "began" then
                pressing = nil
                for _, key in ipairs({ "insert", "remove", "reload" }) do
                    if buttons[key].hit(x, y) then pressing = key end
                end
                return pressing ~= nil
            end
            if phase == "ended" and pressing and buttons[pressing].hit(x, y) then
                if pressing == "insert" then buttons.insertPlayer()
                elseif pressing == "remove" then buttons.removePlayer()
                else buttons.reloadPlayers() end
            end
            if phase == "ended" or phase == "cancelled" then pressing = nil end
            return true
        end,
    }
end

return screen
