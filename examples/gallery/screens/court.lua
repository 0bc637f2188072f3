-- Court: over main.lua's court, vuRori actors (a ball dribbling over its shadow) walk
-- straight runs and arched hops between spots on the floor; each has a position handler,
-- so their draw order follows their height and they pass in front of or behind one
-- another as they cross. A passer at the side throws line moves at the walkers: it stays
-- put and leaves a trail of afterimages along the arc. Below, a ring of player cards
-- stands under a vanishing point: a drag turns it, a release snaps to the nearest card,
-- and a tap names the card under the finger.
--
-- Everything runs from the frame loop's fixed step, so headless runs are reproducible:
-- the walkers pick their spots with a small generator of their own, not math.random.

local ui = require("screens.ui")

local screen = {}

local kDribbler, kCard, kSheet = "assets/dribbler.vur", "assets/card.vur", "assets/hoop.plist"
local players = { "Ada", "Bo", "Cy", "Dee", "Eli", "Fay" }
local tints = {
    Color3B(255, 255, 255),
    Color3B(255, 190, 120),
    Color3B(150, 200, 255),
    Color3B(170, 255, 170),
    Color3B(255, 160, 200),
    Color3B(255, 240, 140),
}

-- A tiny deterministic generator per walker (Park-Miller).
local function generator(seed)
    local state = seed
    return function(low, high)
        state = state * 16807 % 2147483647
        return low + (state % 1000) / 1000 * (high - low)
    end
end

function screen.build(parent, area)
    local title = ui.label("Depth-sorted actors and a perspective ring", 20, ui.colors.text, ui.boldFont)
    title:setAnchorPoint(Point(0, 1))
    title:setPosition(area.x + 8, area.top)
    parent:addChild(title, 30)

    -- Loaded once into the animation cache; every actor and card shares them.
    if not loadVuRori(kDribbler, kSheet) or not loadVuRori(kCard, kSheet) then
        local missing = ui.label("assets/dribbler.vur or card.vur could not be loaded", 20, ui.colors.accent)
        missing:setPosition(area.x + area.width / 2, (area.top + area.bottom) / 2)
        parent:addChild(missing)
        return {}
    end

    -- The floor the walkers use: centres stay clear of the edges and of the ring below.
    local floor = { x0 = area.x + 70, x1 = area.x + area.width - 70, y0 = area.bottom + 350, y1 = area.top - 90 }
    local stage = Node:create() -- the actors' parent: their z-orders sort among themselves
    parent:addChild(stage, 10)

    -- Sections loop: the animation's section-end handler starts its section again, for
    -- the walker and (sharing the handler) for every afterimage of its trail.
    local function loop(node, _, name)
        node:playSection(name)
    end
    local depthRule = function() end -- a position handler switches the depth rule on

    local walkers = {}
    local function walk(actor, index, pick)
        local x, y = pick(floor.x0, floor.x1), pick(floor.y0, floor.y1)
        local hop = index % 2 == 0 or pick(0, 1) > 0.6
        local distance = math.sqrt((x - actor:getPositionX()) ^ 2 + (y - actor:getPositionY()) ^ 2)
        local move = zcMoveTo:create(0.6 + distance / (hop and 260 or 200), Point(x, y), hop and pick(50, 120) or 0)
        actor:playSection(hop and "dribble" or "run")
        move:registerCallBack(function(a)
            walk(a, index, pick)
        end)
        actor:moveTo(move)
    end
    for i = 1, 5 do
        local actor = SortNode:create(kDribbler, i, kSheet)
        local pick = generator(i * 7919)
        actor:setColor(tints[i])
        actor:registerScriptTapHandler(loop)
        actor:registerPosChange(depthRule)
        actor:setPosition(Point(pick(floor.x0, floor.x1), pick(floor.y0, floor.y1)))
        stage:addChild(actor)
        walkers[i] = actor
        walk(actor, i, pick)
    end

    -- The passer: line moves towards a walker leave afterimages every 10 points of the
    -- arc, each fading out over the rest of the move.
    local passer = SortNode:create(kDribbler, 9, kSheet)
    passer:setColor(Color3B(255, 120, 90))
    passer:registerScriptTapHandler(loop)
    passer:registerPosChange(depthRule)
    passer:setPosition(Point(floor.x0, floor.y0 - 20))
    passer:playSection("run")
    stage:addChild(passer)
    local passes = 0
    Director:getInstance():getScheduler():scheduleScriptFunc(function()
        passes = passes + 1
        local target = walkers[passes % #walkers + 1]
        passer:moveLineTo(zcMoveTo:create(0.9, target, 90), 1, 0.5)
    end, 2.5, false)

    -- The ring of cards, the front one at the bottom centre. The vanishing point lies far
    -- above, so cards at the back of the ring stand smaller.
    local ringW, ringH = 440, 120
    local ring = perspectiveCircleUi:create(Size(ringW, ringH))
    -- Low enough that the cards at the back stay below main.lua's tap ball.
    ring:setPosition(Point(area.x + area.width / 2, area.bottom + 117))
    ring:setVPoint(Point(area.x + area.width / 2, area.bottom + 1000))
    ring:setAngle(-90)
    ring:setTouchSize(Size(ringW, ringH))
    -- Ahead of main.lua's court layer, which takes every touch it sees.
    ring:setTouchPriority(-10)
    local cards = {}
    for i, name in ipairs(players) do
        local card = perspectiveNode:create(kCard, i, kSheet)
        card:setTag(i)
        card:setColor(tints[i])
        card:registerScriptTapHandler(function(node) node:playSection("idle") end)
        card:playSection("idle")
        -- Cards lower on screen (nearer) are drawn over the ones behind.
        card:registerPosChange(depthRule)
        local label = ui.label(name, 20, Color3B(40, 40, 60), ui.boldFont)
        label:setPosition(46, 112)
        card:addChild(label, 5)
        ring:addPersNode(card)
        cards[i] = card
    end
    parent:addChild(ring, 20)

    local status = ui.label("front: " .. players[1], 20, ui.colors.gold, ui.boldFont)
    status:setPosition(area.x + area.width / 2, area.bottom + 320)
    parent:addChild(status, 30)
    ring:registorOnMove(function(current)
        if current >= 0 then
            status:setString("front: " .. players[current + 1])
            cards[current + 1]:playSection("spin")
            print("gallery: court front " .. players[current + 1])
        end
    end)
    ring:registorOnClick(function(tag)
        status:setString("tapped: " .. players[tag])
        cards[tag]:playSection("spin")
        print("gallery: court card " .. players[tag])
    end)

    return {}
end

return screen
