-- The gallery's screens over the court of main.lua: a tab strip near the top switches
-- between the court itself (with depth-sorted actors and a perspective ring over it) and
-- screens that show the renderer, the animation player, the resource updater, the
-- scrolling lists, the system's other widgets, a screen read from scene files and the
-- carousels and menus. The
-- strip holds any number of tabs: when they do not fit it scrolls sideways under the
-- finger (or the mouse), and a tap that did not drag picks a tab. The screens cover the
-- court between two strips along the top and bottom edges, so that main.lua's start and
-- return markers stay in sight. The chosen tab is kept in the user defaults and survives
-- a restart.
--
-- The update screen downloads the archive named by COURTSIDE_UPDATE_URL; serve
-- assets/update.zip over HTTP and give its URL to try it. scripts/make-gallery-assets
-- regenerates everything under assets/.

local ui = require("screens.ui")

local gallery = {}

local tabs = {
    -- The court screen lays its actors over main.lua's court instead of hiding it.
    { key = "court", name = "Court", module = "screens.court", overlay = true },
    { key = "render", name = "Render", module = "screens.rendering" },
    { key = "anim", name = "Animate", module = "screens.animation" },
    { key = "update", name = "Update", module = "screens.update" },
    { key = "lists", name = "Lists", module = "screens.lists" },
    { key = "unfold", name = "Unfold", module = "screens.unfold" },
    { key = "rosters", name = "Rosters", module = "screens.rosters" },
    { key = "widgets", name = "Widgets", module = "screens.widgets" },
    { key = "scene", name = "Scene", module = "screens.scene" },
    { key = "menus", name = "Menus", module = "screens.menus" },
}

-- Finger travel (points) before a touch on the strip drags it instead of tapping a tab.
local kStripDragStart = 10

local kScreenKey = "gallery.screen"

function gallery.open(scene)
    ui.loadSheet()
    local director = Director:getInstance()
    local size = director:getWinSize()
    local store = UserDefault:getInstance()

    local root = Node:create()
    scene:addChild(root, 20)

    local bottom, top = 80, size.height - 80
    local stage = Node:create() -- everything the court tab hides
    root:addChild(stage)
    local floor = LayerColor:create(ui.colors.floor, size.width, top - bottom)
    floor:setPosition(0, bottom)
    stage:addChild(floor)

    -- Faint court markings on the floor: a centre circle and a key at each end.
    local lines = DrawNode:create()
    local cx, cy = size.width / 2, (top + bottom) / 2
    local function polyline(points, closed)
        for i = 1, #points - (closed and 0 or 1) do
            local a, b = points[i], points[i % #points + 1]
            lines:drawSegment(a, b, 1.5, ui.colors.floorLine)
        end
    end
    local circle = {}
    for i = 0, 47 do
        local t = i / 48 * 2 * math.pi
        circle[#circle + 1] = Point(cx + math.cos(t) * 110, cy + math.sin(t) * 110)
    end
    polyline(circle, true)
    polyline({ Point(0, cy), Point(size.width, cy) })
    polyline({ Point(200, bottom), Point(200, bottom + 230), Point(440, bottom + 230), Point(440, bottom) })
    polyline({ Point(200, top), Point(200, top - 230), Point(440, top - 230), Point(440, top) })
    stage:addChild(lines)

    -- The tab strip.
    local stripY, stripHeight = top - 74, 62
    local strip = LayerColor:create(Color4B(8, 22, 16, 235), size.width, stripHeight + 16)
    strip:setPosition(0, stripY - 8)
    root:addChild(strip, 1)
    local tabWidth, gap = 146, 8
    -- The tabs sit on a row that slides sideways; x positions below are the row's.
    local row = Node:create()
    root:addChild(row, 2)
    for i, tab in ipairs(tabs) do
        local x = 16 + (i - 1) * (tabWidth + gap)
        tab.x, tab.y, tab.width, tab.height = x, stripY, tabWidth, stripHeight
        tab.idle = ui.panel("panel.png", x, stripY, tabWidth, stripHeight)
        tab.active = ui.panel("button.png", x, stripY, tabWidth, stripHeight)
        row:addChild(tab.idle, 2)
        row:addChild(tab.active, 2)
        tab.label = ui.label(tab.name, 24, ui.colors.text, ui.boldFont)
        tab.label:setPosition(x + tabWidth / 2, stripY + stripHeight / 2)
        row:addChild(tab.label, 3)
    end
    local rowWidth = 16 + #tabs * (tabWidth + gap) - gap + 16
    local minOffset = math.min(0, size.width - rowWidth)
    local offset = 0
    -- Chevrons at the ends tell that more tabs lie that way.
    local moreLeft = ui.label("<", 30, ui.colors.gold, ui.boldFont)
    moreLeft:setPosition(7, stripY + stripHeight / 2)
    root:addChild(moreLeft, 4)
    local moreRight = ui.label(">", 30, ui.colors.gold, ui.boldFont)
    moreRight:setPosition(size.width - 7, stripY + stripHeight / 2)
    root:addChild(moreRight, 4)
    local function slideStrip(to)
        offset = math.max(minOffset, math.min(0, to))
        row:setPositionX(offset)
        moreLeft:setVisible(offset < 0)
        moreRight:setVisible(offset > minOffset)
    end
    slideStrip(0)

    -- Where screens lay themselves out, in world points.
    local area = { x = 24, width = size.width - 48, top = stripY - 22, bottom = bottom + 18 }
    local current

    local function onStrip(y)
        return y >= stripY - 8 and y <= stripY + stripHeight + 8
    end

    local function tabAt(x, y)
        x = x - offset
        for _, tab in ipairs(tabs) do
            if x >= tab.x and x <= tab.x + tab.width and y >= tab.y and y <= tab.y + tab.height then
                return tab
            end
        end
    end

    local function show(key)
        local chosen = tabs[2]
        for _, tab in ipairs(tabs) do
            if tab.key == key then
                chosen = tab
            end
        end
        if current == chosen then
            return
        end
        if current and current.screen and current.screen.hidden then
            current.screen.hidden()
        end
        current = chosen
        -- A tab chosen off the strip's visible part (a restart onto it) is brought in.
        if chosen.x + offset < 0 then
            slideStrip(-chosen.x + 16)
        elseif chosen.x + chosen.width + offset > size.width then
            slideStrip(size.width - 16 - chosen.x - chosen.width)
        end
        for _, tab in ipairs(tabs) do
            local on = tab == chosen
            tab.active:setVisible(on)
            tab.idle:setVisible(not on)
            tab.label:setColor(on and Color3B(255, 255, 255) or ui.colors.dim)
            if tab.node then
                tab.node:setVisible(on)
            end
        end
        stage:setVisible(chosen.module ~= nil and not chosen.overlay)
        if chosen.module and not chosen.screen then
            -- Built on first visit, so an unvisited screen costs nothing.
            chosen.node = Node:create()
            if chosen.overlay then
                root:addChild(chosen.node)
            else
                stage:addChild(chosen.node, 1)
            end
            chosen.screen = require(chosen.module).build(chosen.node, area)
        end
        if chosen.screen and chosen.screen.shown then
            chosen.screen.shown()
        end
        store:setStringForKey(kScreenKey, chosen.key)
        store:flush()
        print("gallery: screen " .. chosen.key)
    end

    -- Touches on the strip drag it or, when they stay put, tap a tab; other touches go to
    -- the screen shown, and on the court tab to main.lua's own touch layer below.
    local touches = Layer:create()
    local pressed -- { tab = tab under the finger or nil, x = start x, offset = strip offset then }
    touches:registerScriptTouchHandler(function(phase, x, y)
        if phase == "began" then
            if onStrip(y) then
                pressed = { tab = tabAt(x, y), x = x, offset = offset }
                return true
            end
            pressed = nil
            if current.screen and current.screen.touch then
                return current.screen.touch(phase, x, y) == true
            end
            return false
        end
        if pressed then
            if phase == "moved" and minOffset < 0 then
                if pressed.dragging or math.abs(x - pressed.x) >= kStripDragStart then
                    pressed.dragging = true
                    slideStrip(pressed.offset + x - pressed.x)
                end
            elseif phase == "ended" then
                if not pressed.dragging and pressed.tab and tabAt(x, y) == pressed.tab then
                    show(pressed.tab.key)
                end
                pressed = nil
            elseif phase == "cancelled" then
                pressed = nil
            end
            return true
        end
        if current.screen and current.screen.touch then
            current.screen.touch(phase, x, y)
        end
        return true
    end, -20, true)
    touches:setTouchEnabled(true)
    root:addChild(touches)

    show(store:getStringForKey(kScreenKey, "render"))
end

return gallery
