-- Rendering: what the engine draws, one card each: sprites from the gallery sheet, a
-- batch of many sprites, colour layers, a clipped window, TrueType labels with an
-- outline and Chinese text, a bitmap-font label, progress bars and a draw node.

local ui = require("screens.ui")

local screen = {}

-- GL blend factors for additive glows.
local GL_SRC_ALPHA, GL_ONE = 0x0302, 1

-- Only the sprite: the binding also hands back the name it was given.
local function sheetSprite(name)
    local sprite = Sprite:createWithSpriteFrameName(name)
    return sprite
end

local function spritesCard(card, w, h)
    local fit = math.min(1, (h - 76) / 80)
    local glow = sheetSprite("glow.png")
    glow:setBlendFunc(BlendFunc(GL_SRC_ALPHA, GL_ONE))
    glow:setColor(Color3B(255, 190, 80))
    glow:setScale(1.6 * fit)
    glow:setPosition(w * 0.22, 32 + (h - 68) / 2)
    card:addChild(glow)
    local ball = sheetSprite("ball.png")
    ball:setScale(fit)
    ball:setPosition(w * 0.22, 32 + (h - 68) / 2)
    card:addChild(ball)
    local star = sheetSprite("star.png")
    star:setPosition(w * 0.52, 32 + (h - 68) / 2)
    card:addChild(star)
    local chips = {}
    for i = 1, 3 do
        local chip = sheetSprite("chip.png")
        chip:setPosition(w * 0.74 + (i - 1) * 26, 32 + (h - 68) / 2 + (i % 2) * 18 - 9)
        chip:setScale(1.1)
        card:addChild(chip)
        chips[i] = chip
    end
    local names = ui.label("ball  star  chip ×3 (tinted)", 14, ui.colors.dim)
    names:setPosition(w / 2, 18)
    card:addChild(names)
    return function(t)
        ball:setRotation(t * 120 % 360)
        star:setScale(fit * (1 + 0.12 * math.sin(t * 4)))
        glow:setOpacity(150 + math.floor(80 * math.sin(t * 3)))
        for i, chip in ipairs(chips) do
            chip:setColor(ui.hue((t * 0.15 + i / 3) % 1))
        end
    end
end

local function batchCard(card, w, h)
    local frame = SpriteFrameCache:getInstance():spriteFrameByName("chip.png")
    local batch = SpriteBatchNode:createWithTexture(frame:getTexture(), 100)
    card:addChild(batch)
    local cols, rows = 16, 6
    local dx, dy = (w - 36) / (cols - 1), (h - 70) / (rows - 1)
    local sprites = {}
    for r = 0, rows - 1 do
        for c = 0, cols - 1 do
            local s = Sprite:createWithSpriteFrame(frame)
            s:setScale(0.62)
            s:setColor(ui.hue((c / cols + r / (rows * 3)) % 1))
            batch:addChild(s)
            sprites[#sprites + 1] = { sprite = s, x = 18 + c * dx, y = 26 + r * dy, phase = c * 0.45 + r * 0.3 }
        end
    end
    local count = ui.label(#sprites .. " sprites", 15, ui.colors.dim)
    count:setAnchorPoint(Point(1, 1))
    count:setPosition(w - 14, h - 12)
    card:addChild(count, 5)
    return function(t)
        for _, s in ipairs(sprites) do
            s.sprite:setPosition(s.x, s.y + 5 * math.sin(t * 3 + s.phase))
        end
    end
end

local function layersCard(card, w, h)
    local colors = { Color4B(235, 70, 60, 190), Color4B(60, 200, 110, 190), Color4B(70, 130, 250, 190) }
    local side = math.min(86, h - 80)
    local layers = {}
    for i, color in ipairs(colors) do
        local layer = LayerColor:create(color, side, side)
        layer:setPosition(w * 0.18 + (i - 1) * side * 0.55, 18 + (i % 2) * 16)
        card:addChild(layer)
        layers[i] = layer
    end
    local fading = LayerColor:create(Color4B(255, 214, 90, 255), 60, side)
    fading:setPosition(w - 84, 34)
    card:addChild(fading)
    local note = ui.label("opacity", 14, ui.colors.dim)
    note:setPosition(w - 54, 18)
    card:addChild(note, 2)
    return function(t)
        fading:setOpacity(math.floor(127 + 120 * math.sin(t * 2)))
        layers[2]:setPositionY(18 + 16 + 8 * math.sin(t * 2.5))
    end
end

-- Drawing is clipped to a window: a row of sprites slides through a render-texture
-- target, and only the part inside the target shows. (Scripts have no scissor of
-- their own; the engine's scissor is for native clipping widgets.)
local function clipCard(card, w, h)
    local ww, wh = math.floor(w - 40), math.floor(h - 64)
    local window
    local function makeWindow()
        if window then
            window:removeFromParent()
        end
        window = RenderTexture:create(ww, wh)
        window:setPosition(w / 2, 20 + wh / 2)
        card:addChild(window)
    end
    makeWindow()
    -- A target made before a GL context loss keeps drawing into the old context's
    -- texture, so the window is made again once the host has reloaded the textures.
    NotificationCenter:getInstance():registerScriptObserver(card, makeWindow, "event_come_to_foreground")
    local frameLine = DrawNode:create()
    local c = Color4F(1, 0.84, 0.35, 1)
    local x0, y0, x1, y1 = 20, 20, 20 + ww, 20 + wh
    frameLine:drawSegment(Point(x0, y0), Point(x1, y0), 1.5, c)
    frameLine:drawSegment(Point(x1, y0), Point(x1, y1), 1.5, c)
    frameLine:drawSegment(Point(x1, y1), Point(x0, y1), 1.5, c)
    frameLine:drawSegment(Point(x0, y1), Point(x0, y0), 1.5, c)
    card:addChild(frameLine, 2)
    -- The content lives in the scene under a hidden holder, so its actions run and it
    -- stays alive, but it is drawn only into the window.
    local holder = Node:create()
    holder:setVisible(false)
    card:addChild(holder)
    local content = Node:create()
    holder:addChild(content)
    local items = {}
    for i = 0, 7 do
        local s = sheetSprite(i % 2 == 0 and "ball.png" or "star.png")
        s:setScale(i % 2 == 0 and 0.8 or 1.2)
        content:addChild(s)
        items[#items + 1] = s
    end
    local span = #items * 70
    return function(t)
        for i, s in ipairs(items) do
            local x = ((i - 1) * 70 + t * 90) % span - 40
            s:setPosition(x, wh / 2 + 16 * math.sin(t * 2 + i))
            s:setRotation(-t * 90)
        end
        window:beginWithClear(0.1, 0.2, 0.16, 1)
        content:visit()
        window:endDrawing()
    end
end

local function labelsCard(card, w, h)
    local stroked = LabelTTF:create("01天01小时 Courtside", ui.cjkFont, 25)
    setLabelTTFStroke(stroked, Color3B(255, 255, 255), Color3B(190, 60, 20), 2.5)
    local room = h - 36 -- below the caption
    stroked:setPosition(w / 2, room * 0.78)
    card:addChild(stroked)
    local plain = ui.label("篮球 · TrueType, plain", 18, ui.colors.text, ui.cjkFont)
    plain:setPosition(w / 2, room * 0.47)
    card:addChild(plain)
    local clock = LabelTTF:create("", ui.cjkFont, 16)
    clock:enableStroke(Color3B(20, 40, 30), 1.5, true)
    clock:setColor(ui.colors.accent)
    clock:setPosition(w / 2, room * 0.16)
    card:addChild(clock)
    local shown = -1
    return function(t)
        local left = 2 * 3600 + 59 * 60 - math.floor(t)
        if left ~= shown then
            shown = left
            clock:setString(string.format("剩余 %02d小时%02d分%02d秒", math.floor(left / 3600), math.floor(left / 60) % 60, left % 60))
        end
    end
end

local function bitmapCard(card, w, h)
    local score = LabelBMFont:create("HOME 88 : 86 AWAY", "assets/score.fnt")
    local width = score:getContentSize().width
    score:setScale(math.min(1, (w - 24) / width))
    score:setPosition(w / 2, h * 0.5)
    card:addChild(score)
    local note = ui.label("score.fnt, drawn from DejaVu Sans Bold", 14, ui.colors.dim)
    note:setPosition(w / 2, 18)
    card:addChild(note)
    local home, away, last = 88, 86, 0
    return function(t)
        local step = math.floor(t / 1.5)
        if step ~= last then
            last = step
            if step % 2 == 1 then home = home + 2 else away = away + 3 end
            score:setString(string.format("HOME %d : %d AWAY", home, away))
        end
    end
end

local function progressCard(card, w, h)
    local barWidth = w - 110
    local track = ui.panel("track.png", 14, h * 0.42, barWidth + 8, 32, 14)
    card:addChild(track)
    local fill = ProgressTimer:create(sheetSprite("bar_fill.png"))
    fill:setType(1)
    fill:setMidpoint(Point(0, 0.5))
    fill:setBarChangeRate(Point(1, 0))
    fill:setAnchorPoint(Point(0, 0.5))
    fill:setScaleX(barWidth / 400)
    fill:setPosition(18, h * 0.42 + 16)
    card:addChild(fill)
    local percent = ui.label("0%", 18, ui.colors.text, ui.boldFont)
    percent:setPosition(14 + barWidth / 2, h * 0.42 - 18)
    card:addChild(percent)
    local clockFace = sheetSprite("ball.png")
    clockFace:setOpacity(70)
    clockFace:setScale(0.9)
    clockFace:setPosition(w - 50, h * 0.42 + 10)
    card:addChild(clockFace)
    local clock = ProgressTimer:create(sheetSprite("ball.png"))
    clock:setType(0)
    clock:setScale(0.9)
    clock:setPosition(w - 50, h * 0.42 + 10)
    card:addChild(clock)
    local seconds = ui.label("24", 20, Color3B(255, 255, 255), ui.boldFont)
    seconds:setPosition(w - 50, h * 0.42 + 10)
    card:addChild(seconds, 2)
    return function(t)
        local p = (t * 20) % 110
        p = math.min(p, 100)
        fill:setPercentage(p)
        percent:setString(math.floor(p) .. "%")
        local shot = 24 - (t % 24)
        clock:setPercentage(shot / 24 * 100)
        seconds:setString(tostring(math.ceil(shot)))
    end
end

local function drawCard(card, w, h)
    local court = DrawNode:create()
    card:addChild(court)
    local moving = DrawNode:create()
    card:addChild(moving, 1)
    local line = Color4F(0.95, 0.95, 0.9, 0.9)
    local left, bottom, right, top = 16, 16, w - 16, h - 40
    local function seg(ax, ay, bx, by, r, c)
        court:drawSegment(Point(ax, ay), Point(bx, by), r or 1.5, c or line)
    end
    seg(left, bottom, right, bottom)
    seg(right, bottom, right, top)
    seg(right, top, left, top)
    seg(left, top, left, bottom)
    -- The key and the three-point arc of a half court, hoop on the right.
    local midY = (bottom + top) / 2
    local keyH = (top - bottom) * 0.42
    seg(right, midY - keyH / 2, right - 90, midY - keyH / 2)
    seg(right - 90, midY - keyH / 2, right - 90, midY + keyH / 2)
    seg(right - 90, midY + keyH / 2, right, midY + keyH / 2)
    local arcR = (top - bottom) * 0.46
    local previous
    for i = 0, 24 do
        local a = math.pi / 2 + i / 24 * math.pi
        local p = Point(right - 14 + math.cos(a) * arcR, midY + math.sin(a) * arcR)
        if previous then
            court:drawSegment(previous, p, 1.5, line)
        end
        previous = p
    end
    court:drawDot(Point(right - 14, midY), 5, Color4F(0.95, 0.45, 0.12, 1))
    local players = { { 0.25, 0.7 }, { 0.3, 0.25 }, { 0.55, 0.5 }, { 0.62, 0.82 }, { 0.68, 0.18 } }
    for _, p in ipairs(players) do
        court:drawDot(Point(left + (right - left) * p[1], bottom + (top - bottom) * p[2]), 7, Color4F(0.3, 0.6, 1, 1))
    end
    -- A pass that runs along a dashed path, redrawn every frame.
    local path = {}
    for i, p in ipairs(players) do
        path[i] = Point(left + (right - left) * p[1], bottom + (top - bottom) * p[2])
    end
    return function(t)
        moving:clear()
        local n = #path
        local seg = t * 0.8 % n
        local i = math.floor(seg)
        local a, b = path[i + 1], path[(i + 1) % n + 1]
        local f = seg - i
        for k = 0, 9, 2 do
            local f0, f1 = k / 10, (k + 1) / 10
            moving:drawSegment(Point(a.x + (b.x - a.x) * f0, a.y + (b.y - a.y) * f0),
                Point(a.x + (b.x - a.x) * f1, a.y + (b.y - a.y) * f1), 1.2, Color4F(1, 0.84, 0.35, 0.8))
        end
        moving:drawDot(Point(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f), 6, Color4F(1, 0.55, 0.15, 1))
    end
end

function screen.build(parent, area)
    local cardsTop = ui.heading(parent, area, "Rendering",
        "Sheet sprites, a sprite batch, colour layers, clipping, TrueType and bitmap-font text, progress timers and a draw node.")
    local gap = 12
    local cardW = (area.width - gap) / 2
    local cardH = math.floor((cardsTop - area.bottom - 3 * gap) / 4)
    local builders = {
        { "Sprites from a sheet", spritesCard }, { "Sprite batch", batchCard },
        { "Colour layers", layersCard }, { "Clipped window", clipCard },
        { "TrueType, stroked", labelsCard }, { "Bitmap font", bitmapCard },
        { "Progress timers", progressCard }, { "Draw node", drawCard },
    }
    local updates = {}
    for i, b in ipairs(builders) do
        local col, row = (i - 1) % 2, math.floor((i - 1) / 2)
        local x = area.x + col * (cardW + gap)
        local y = cardsTop - (row + 1) * cardH - row * gap
        local card = ui.card(parent, b[1], x, y, cardW, cardH)
        updates[#updates + 1] = b[2](card, cardW, cardH)
    end

    local active, t = false, 0
    local scheduler = Director:getInstance():getScheduler()
    scheduler:scheduleScriptFunc(function(dt)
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

    return {
        shown = function() active = true end,
        hidden = function() active = false end,
    }
end

return screen
