-- Unfold: a settings page in an UnfoldListExt (three headers; a tap unfolds one and folds
-- the others, and the list scrolls it near the top) and the stages of a season in a
-- StepView that snaps page by page: drag it sideways, or tap a stage to see it named.

local ui = require("screens.ui")

local screen = {}

local function say(text)
    print("gallery: unfold " .. text)
end

local kSections = {
    { title = "Sound", items = { "Music volume", "Crowd noise", "Commentary" } },
    { title = "Controls", items = { "Shot meter", "Auto-sprint", "Vibration", "Left-handed layout" } },
    { title = "Notifications", items = { "Game reminders", "Trade offers" } },
}

local kStages = {
    { "Preseason", "October, 6 games" },
    { "Regular season", "82 games, November to April" },
    { "All-Star break", "February, skills contest" },
    { "Play-in", "Seeds 7 to 10" },
    { "Playoffs", "Four rounds, best of seven" },
    { "Finals", "June" },
}

-- The header images are drawn once into files: an UnfoldListItem is made from an image.
local function bake(name, w, h, frame, text, size, colour)
    local path = FileUtils:getInstance():getWritablePath() .. "gallery_unfold_" .. name .. ".png"
    local target = RenderTexture:create(w, h)
    local face = Node:create()
    face:addChild(ui.panel(frame, 0, 0, w, h, 12))
    local label = ui.label(text, size, colour, ui.boldFont)
    label:setAnchorPoint(Point(0, 0.5))
    label:setPosition(18, h / 2)
    face:addChild(label)
    target:beginWithClear(0, 0, 0, 0)
    face:visit()
    target:endDrawing()
    target:saveToFile(path)
    return path
end

local function settingsCard(card, w, h)
    local headerW, subW = w - 40, w - 70
    local headers = Array:create()
    for i, section in ipairs(kSections) do
        local header = UnfoldListItem:create(bake("h" .. i, headerW, 58, "button.png", section.title, 24,
            Color3B(255, 255, 255)))
        header:setTag(i)
        for j, item in ipairs(section.items) do
            local sub = UnfoldListItem:create(bake("s" .. i .. "_" .. j, subW, 44, "panel.png", item, 19,
                ui.colors.text))
            sub:setSub(false)
            header:addSubItems(sub, Point(0, 6))
        end
        headers:addObject(header)
    end
    local list = UnfoldListExt:create("settings", 10, headers, Size(w - 24, h - 52), function(tag)
        if tag > 0 then
            say("header " .. tag)
        end
    end, true)
    list:setAnchorPoint(Point(0, 0))
    list:setPosition(12, 12)
    card:addChild(list)
    return list
end

local function stagesCard(card, w, h)
    local viewW, viewH = w - 24, h - 84
    local space = 12
    local itemW = viewW - 2 * space
    local strip = Layer:create()
    for i, stage in ipairs(kStages) do
        local item = LayerColor:create(Color4B(30, 70, 52, 255), itemW, viewH)
        item:ignoreAnchorPointForPosition(false)
        item:setAnchorPoint(Point(0.5, 0.5))
        local name = ui.label(stage[1], 30, ui.colors.gold, ui.boldFont)
        name:setPosition(itemW / 2, viewH * 0.62)
        item:addChild(name)
        local detail = ui.label(stage[2], 19, ui.colors.text)
        detail:setPosition(itemW / 2, viewH * 0.32)
        item:addChild(detail)
        strip:addChild(item, 0, i - 1)
    end
    local view = StepView:create(Size(viewW, viewH), nil)
    view:setTouchPriority(-10)
    view:setPspace(space)
    view:setShadowY(0)
    view:setEndTag(#kStages)
    view:setEaseMove(2)
    view:setMoveSpeed(viewW * 2)
    view:setContainer(strip, nil)
    -- The step view does not clip: a clip node keeps the neighbouring stages out of sight.
    local window = ClipNode:create(Size(viewW, viewH))
    window:setPosition(12, 44)
    window:addChild(view)
    card:addChild(window)

    local dots = {}
    for i = 1, #kStages do
        local dot = ui.label("o", 20, ui.colors.dim, ui.boldFont)
        dot:setPosition(w / 2 + (i - (#kStages + 1) / 2) * 26, 26)
        card:addChild(dot)
        dots[i] = dot
    end
    local function mark(page)
        for i, dot in ipairs(dots) do
            dot:setColor(i == page and ui.colors.accent or ui.colors.dim)
        end
    end
    view:registorOnMoveEnd(function(page)
        mark(page)
        say("stage page " .. page)
    end)
    view:registorOnClick(function(item)
        say("stage " .. kStages[item:getTag() + 1][1])
    end)
    view:goToItemByTag(-1)
    mark(1)
    return view
end

function screen.build(parent, area)
    local top = ui.heading(parent, area, "Unfold",
        "UnfoldListExt: tap a header to unfold it. StepView: drag the season sideways, it snaps page by page.")
    local gap = 12
    local listH = math.floor((top - area.bottom - gap) * 0.6)
    local settings = ui.card(parent, "Settings: tap a header", area.x, top - listH, area.width, listH)
    settingsCard(settings, area.width, listH)
    local stagesH = top - listH - gap - area.bottom
    local stages = ui.card(parent, "Season: drag or tap", area.x, area.bottom, area.width, stagesH)
    local view = stagesCard(stages, area.width, stagesH)

    -- The court's own touch layer (main.lua's plain Layer on the scene, priority 0) claims
    -- and swallows every touch, which the unfolding list (priority 1) would never see. It
    -- draws nothing, and a hidden layer's script handler claims nothing: it is hidden
    -- while this screen shows.
    local court = {}
    return {
        shown = function()
            local scene = Director:getInstance():getRunningScene()
            local children = scene and scene:getChildren()
            for i = 0, (children and children:count() or 0) - 1 do
                local node = children:objectAtIndex(i)
                if tolua.type(node) == "Layer" then
                    local layer = tolua.cast(node, "Layer")
                    if layer:isVisible() then
                        layer:setVisible(false)
                        court[#court + 1] = layer
                    end
                end
            end
        end,
        hidden = function()
            for _, layer in ipairs(court) do
                layer:setVisible(true)
            end
            court = {}
            say("stage at page " .. view:currentPage())
        end,
    }
end

return screen
