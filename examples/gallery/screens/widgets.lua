-- Widgets: the system's own progress bars, countdown labels, text labels, the radar
-- layer and the line node, one card each, all driven by the frame loop.

local ui = require("screens.ui")

local screen = {}

local function say(text)
    print("gallery: widgets " .. text)
end

-- Two kinds of progress bar: nine-slice images and progress timers, each with its label,
-- climbing to a new value every time the last animation ends.
local function progressCard(card, w, h)
    local barWidth = math.floor(w - 40)
    local bar = ExtProgressBar:createWithFrameName("track.png", "bar_fill.png", Size(barWidth, 22))
    bar:setPosition(20, h * 0.58)
    card:addChild(bar)
    local barLabel = LabelBMFont:create("0/100", "assets/score.fnt")
    barLabel:setScale(0.5)
    bar:addLabelBMFont(barLabel)

    local timer = ExtProgressTime:createWithFrameName("bar_fill.png", "bar_fill.png")
    -- The widget shows its first timer as the full background: darken it.
    local background = tolua.cast(timer:getChildren():objectAtIndex(0), "ProgressTimer")
    background:setColor(Color3B(60, 70, 64))
    timer:setScaleX(barWidth / 400)
    timer:setPosition(20, h * 0.22)
    card:addChild(timer)
    local timerLabel = ui.label("0/100", 16, Color3B(255, 255, 255), ui.boldFont)
    timer:addLabelTTF(timerLabel)
    timerLabel:setScaleX(400 / barWidth)

    local targets = { 80, 35, 100, 10, 60 }
    local nextBar, nextTimer = 1, 3
    bar:registerScriptBarHandler(function(b)
        say("bar reached " .. b:getCurValue())
        nextBar = nextBar % #targets + 1
        b:setCurValue(targets[nextBar], true, 0.5)
    end)
    timer:registerScriptBarHandler(function(t)
        nextTimer = nextTimer % #targets + 1
        t:setCurValue(targets[nextTimer], true, 0.8)
    end)
    bar:setCurValue(targets[nextBar])
    timer:setCurValue(targets[nextTimer], true, 0.8)
    local note = ui.label("nine-slice bar  ·  progress timers", 13, ui.colors.dim)
    note:setPosition(w / 2, 16)
    card:addChild(note)
end

-- Countdowns: one in day units, a clock beyond 24 hours, and a 24-second shot clock that
-- restarts itself when it ends.
local function countdownCard(card, w, h)
    local function countdown(seconds, interval, showType, y, size, color)
        local label = ExtCountdownLabel:create(seconds, interval)
        label:setFontName(ui.cjkFont)
        label:setFontSize(size)
        label:setColor(color)
        label:setShowType(showType)
        label:setTime(seconds) -- shows the text at once
        label:setPosition(w / 2, y)
        card:addChild(label)
        return label
    end
    local room = h - 36
    countdown(2 * 86400 + 3 * 3600 + 25 * 60 + 10, 1, 1, room * 0.78, 22, ui.colors.gold)
    countdown(100 * 3600 + 5, 1, 0, room * 0.52, 22, ui.colors.text)
    local shot = countdown(24, 0.5, 1, room * 0.24, 24, ui.colors.accent)
    local steps = ui.label("", 13, ui.colors.dim)
    steps:setPosition(w / 2, 14)
    card:addChild(steps)
    local count, ends = 0, 0
    shot:registerScriptTimeHandler(function(label, interval)
        count = count + 1
        steps:setString(string.format("shot clock: %d steps of %.1f s, %d ends", count, interval, ends))
    end)
    shot:registerScriptTapHandler(function(label, event)
        ends = ends + 1
        say("shot clock " .. event)
        label:setTime(24)
    end)
end

-- Stroked labels in Chinese and Latin, one whose score changes (and bakes again), and a
-- stroked copy made from a plain label in place.
local function strokeCard(card, w, h)
    local room = h - 36
    local title = StrokeLabelTTF:create("篮球 Courtside", ui.cjkFont, 30)
    title:setColor(Color3B(255, 255, 255))
    title:setStrokeColor(Color3B(190, 60, 20))
    title:setStrokeSize(2.5)
    title:setPosition(w / 2, room * 0.78)
    card:addChild(title)
    local score = StrokeLabelTTF:create("得分 0", ui.cjkFont, 24)
    score:setColor(ui.colors.gold)
    score:setStrokeColor(Color3B(20, 40, 90))
    score:setStrokeSize(2)
    score:setPosition(w / 2, room * 0.48)
    card:addChild(score)
    local plain = ui.label("Replaced in place", 20, Color3B(230, 250, 255), ui.boldFont)
    plain:setPosition(w / 2, room * 0.2)
    card:addChild(plain)
    StrokeLabelTTF:createWithLabelTTF(plain, 2, Color3B(30, 90, 160))
    local points = 0
    return function(t)
        local now = math.floor(t / 0.8) * 2
        if now ~= points then
            points = now
            score:setString("得分 " .. points)
        end
    end
end

-- A letter-spaced bitmap-font score over a fixed-size, left-aligned colour label.
local function spacingCard(card, w, h)
    local room = h - 36
    local spaced = ExpLabelBMFont:createWithSpace("88:86", "assets/score.fnt", 10)
    spaced:setAnchorPoint(Point(0, 0.5))
    spaced:setPosition(18, room * 0.72)
    card:addChild(spaced)
    local tight = ExpLabelBMFont:createWithSpace("88:86", "assets/score.fnt", 0)
    tight:setAnchorPoint(Point(0, 0.5))
    tight:setScale(0.6)
    tight:setPosition(18, room * 0.42)
    card:addChild(tight)
    local note = ui.label("space 10  ·  space 0", 13, ui.colors.dim)
    note:setAnchorPoint(Point(1, 0.5))
    note:setPosition(w - 14, room * 0.42)
    card:addChild(note)
    local colour = ColorLabelTTF:create("左对齐 Left aligned", ui.cjkFont, 18, Size(w - 36, 28))
    colour:setPosition(w / 2, room * 0.14 + 14)
    card:addChild(colour)
    local band = LayerColor:create(Color4B(60, 90, 75, 120), w - 36, 28)
    -- The label's middle lies on the node's bottom edge.
    band:setPosition(18, room * 0.14 - 14)
    card:addChild(band)
    local names = { "左对齐 Left aligned", "ColorLabelTTF", "固定尺寸 fixed size" }
    local shown = 0
    return function(t)
        local i = math.floor(t / 2) % #names + 1
        if i ~= shown then
            shown = i
            colour:setString(names[i])
        end
    end
end

-- A player's five skills on the radar, with spokes and a frame drawn by the line node.
local function radarCard(card, w, h)
    local side = math.min(w - 170, h - 60)
    local cx, cy = w * 0.5, 14 + side / 2
    local radar = LayerColorExt:create(Color4B(0, 0, 0, 210), side, side)
    radar:setPosition(cx - side / 2, cy - side / 2)
    card:addChild(radar)
    local spokes = ExtDrawNode:create(Size(side, side), 0)
    spokes:setPosition(cx - side / 2, cy - side / 2)
    card:addChild(spokes, 2)
    local r = side / 2
    local dirs = { { -0.5877703, -0.8090007 }, { 0.5877703, -0.8090007 }, { -0.9510451, 0.30900818 },
        { 0.9510451, 0.30900818 }, { 0, 1 } }
    local rim = {}
    for i, d in ipairs(dirs) do
        rim[i] = Point(r + r * d[1], r + r * d[2])
        spokes:drawLine(Point(r, r), rim[i], 1, Color4F(1, 1, 1, 0.35))
    end
    for _, pair in ipairs({ { 1, 2 }, { 2, 4 }, { 4, 5 }, { 5, 3 }, { 3, 1 } }) do
        spokes:drawLine(rim[pair[1]], rim[pair[2]], 1.5, Color4F(1, 1, 1, 0.6))
    end
    local names = { "防守", "篮板", "传球", "速度", "投篮 Shooting" }
    local colours = { Color3B(90, 140, 255), Color3B(255, 90, 90), Color3B(90, 230, 110),
        Color3B(190, 90, 255), Color3B(255, 230, 60) }
    for i, d in ipairs(dirs) do
        local label = ui.label(names[i], 13, colours[i], ui.cjkFont)
        label:setAnchorPoint(Point(d[1] > 0.1 and 0 or (d[1] < -0.1 and 1 or 0.5), 0.5))
        label:setPosition(cx + (r + 6) * d[1], math.min(cy + (r + 8) * d[2], h - 44))
        card:addChild(label, 3)
    end
    local skills = { 0.55, 0.8, 0.65, 0.9, 0.75 }
    return function(t)
        local p = {}
        for i, s in ipairs(skills) do
            p[i] = math.max(0.1, math.min(1, s + 0.15 * math.sin(t * 0.9 + i * 1.3)))
        end
        radar:setPercentage(p[1], p[2], p[3], p[4], p[5])
        radar:setOpacity(170 + math.floor(60 * math.sin(t * 0.7)))
    end
end

-- The line node: a frame split into bands by its rules, and a points-per-quarter chart
-- drawn over it with lines of several widths.
local function drawCard(card, w, h)
    local cw, ch = w - 40, h - 62
    local chart = ExtDrawNode:create(Size(cw, ch), 5)
    chart:setPosition(20, 18)
    card:addChild(chart)
    local home = { 0.2, 0.45, 0.4, 0.7, 0.85 }
    local away = { 0.1, 0.3, 0.6, 0.55, 0.8 }
    local function plot(values, width, colour)
        for i = 1, #values - 1 do
            local a = Point((i - 1) / (#values - 1) * cw, values[i] * ch)
            local b = Point(i / (#values - 1) * cw, values[i + 1] * ch)
            chart:drawLine(a, b, width, colour)
        end
    end
    plot(home, 4, Color4F(1, 0.55, 0.15, 1))
    plot(away, 2, Color4F(0.35, 0.65, 1, 1))
end

function screen.build(parent, area)
    local cardsTop = ui.heading(parent, area, "Widgets",
        "Progress bars, countdowns, stroked, spaced and coloured labels, a skills radar and a line node.")
    local gap = 12
    local cardW = (area.width - gap) / 2
    local cardH = math.floor((cardsTop - area.bottom - 2 * gap) / 3)
    local builders = {
        { "Progress bars", progressCard }, { "Countdowns", countdownCard },
        { "Stroked labels", strokeCard }, { "Spacing, colour label", spacingCard },
        { "Player skills", radarCard }, { "Line node", drawCard },
    }
    local updates = {}
    for i, b in ipairs(builders) do
        local col, row = (i - 1) % 2, math.floor((i - 1) / 2)
        local x = area.x + col * (cardW + gap)
        local y = cardsTop - (row + 1) * cardH - row * gap
        local card = ui.card(parent, b[1], x, y, cardW, cardH)
        local update = b[2](card, cardW, cardH)
        if update then
            updates[#updates + 1] = update
        end
    end

    local active, t = false, 0
    Director:getInstance():getScheduler():scheduleScriptFunc(function(dt)
        if not active then
            return
        end
        t = t + dt
        for _, update in ipairs(updates) do
            update(t)
        end
    end, 0, false)
    for _, update in ipairs(updates) do
        update(0)
    end
    say("built")

    return {
        shown = function() active = true end,
        hidden = function() active = false end,
    }
end

return screen
