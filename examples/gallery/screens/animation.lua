-- Animation: the hoop animation (assets/hoop.vur on the hoop sheet) played by a vuRori
-- node, one section after another; buttons mirror it, tint it, pause it and change its
-- speed, and the section-ended and anchor events are listed as they arrive.

local ui = require("screens.ui")

local screen = {}

local order = { "dribble", "shoot", "cheer" }
local tints = {
    { "white", Color3B(255, 255, 255) },
    { "orange", Color3B(255, 160, 80) },
    { "blue", Color3B(120, 170, 255) },
    { "green", Color3B(140, 255, 150) },
}

function screen.build(parent, area)
    local y = ui.heading(parent, area, "Animation",
        "A vuRori animation in three sections with anchors, colour transforms and a remove, played in turn.")

    local buttonH, infoH, gap = 62, 200, 12
    local stageH = y - area.bottom - buttonH - infoH - 2 * gap
    local stage = ui.card(parent, "hoop.vur", area.x, y - stageH, area.width, stageH)

    local node = vuRoriNode:create("assets/hoop.vur", 7, "assets/hoop.plist")
    if not node then
        local missing = ui.label("assets/hoop.vur could not be loaded", 20, ui.colors.accent)
        missing:setPosition(area.width / 2, stageH / 2)
        stage:addChild(missing)
        return {}
    end
    local scale = math.min((area.width - 24) / 420, (stageH - 50) / 320)
    node:setScale(scale)
    node:setPosition(Point(area.width / 2, 12 + 160 * scale))
    stage:addChild(node, 2)
    -- The floor the ball bounces on: the stage's floor line is 290 of its 320 pixels down.
    local floorLine = LayerColor:create(Color4B(120, 78, 40, 255), area.width - 8, 30 * scale + 4)
    floorLine:setPosition(4, 8)
    stage:addChild(floorLine, 1)

    local names = {}
    for i = 0, node:getActionCount() - 1 do
        names[#names + 1] = node:getActionName(i)
    end
    local sections = ui.label("sections: " .. table.concat(names, ", "), 15, ui.colors.dim)
    sections:setAnchorPoint(Point(1, 1))
    sections:setPosition(area.width - 14, stageH - 12)
    stage:addChild(sections, 5)

    -- The buttons.
    local by = y - stageH - gap - buttonH
    local bw = (area.width - 3 * gap) / 4
    local mirror = ui.button(parent, "Mirror", area.x, by, bw, buttonH)
    local tint = ui.button(parent, "Tint", area.x + (bw + gap), by, bw, buttonH)
    local pause = ui.button(parent, "Pause", area.x + 2 * (bw + gap), by, bw, buttonH)
    local speed = ui.button(parent, "Slow", area.x + 3 * (bw + gap), by, bw, buttonH)

    -- What is playing, and the events as they arrive, newest first.
    local info = ui.card(parent, "Events", area.x, area.bottom, area.width, infoH)
    local status = ui.label("", 17, ui.colors.text, ui.boldFont)
    status:setAnchorPoint(Point(1, 1))
    status:setPosition(area.width - 14, infoH - 12)
    info:addChild(status, 5)
    local log = ui.paragraph("", 17, area.width - 28, ui.colors.text)
    log:setPosition(14, infoH - 42)
    info:addChild(log, 5)
    local events = {}
    local function note(text)
        table.insert(events, 1, text)
        if #events > 6 then
            events[#events] = nil
        end
        log:setString(table.concat(events, "\n"))
        print("gallery: anim " .. text)
    end

    local next = 1
    local function playNext()
        local name = order[next]
        next = next % #order + 1
        node:playSection(name)
    end
    node:registerScriptTapHandler(function(_, id, name)
        note(string.format("section ended: %s (node %d)", name, id))
        playNext()
    end)
    node:registerScriptAnchor(function(_, _, name)
        note(string.format("anchor: %s at frame %d of %s", name, node:getCurFrame(), node:getCurSectionName()))
    end)

    local tintIndex, slow = 1, false
    local function refresh()
        local flags = {}
        if node:getFlipX() then flags[#flags + 1] = "mirrored" end
        if tintIndex > 1 then flags[#flags + 1] = tints[tintIndex][1] end
        if node:isPause() then flags[#flags + 1] = "paused" end
        if slow then flags[#flags + 1] = "slow" end
        status:setString(string.format("%s  frame %d%s", node:getCurSectionName(), node:getCurFrame(),
            #flags > 0 and ("  ·  " .. table.concat(flags, ", ")) or ""))
    end

    local buttons = {
        { mirror, function()
            node:setFlipX(not node:getFlipX())
            note(node:getFlipX() and "mirrored (setFlipX true)" or "mirror off (setFlipX false)")
        end },
        { tint, function()
            tintIndex = tintIndex % #tints + 1
            node:setColor(tints[tintIndex][2])
            note("tinted " .. tints[tintIndex][1] .. " (setColor)")
        end },
        { pause, function()
            if node:isPause() then
                node:resume()
                pause.setText("Pause")
                note("resumed")
            else
                node:pause()
                pause.setText("Resume")
                note("paused")
            end
        end },
        { speed, function()
            slow = not slow
            node:setRhythm(slow and 2.5 or 1)
            speed.setText(slow and "Normal" or "Slow")
            note(string.format("rhythm %.1f", node:getRhythm()))
        end },
    }

    local active = false
    Director:getInstance():getScheduler():scheduleScriptFunc(function()
        if active then
            refresh()
        end
    end, 0, false)

    local pressed
    return {
        shown = function()
            active = true
            if not node:isPlaying() and not node:isPause() then
                playNext()
            end
            refresh()
        end,
        hidden = function() active = false end,
        touch = function(phase, x, y)
            if phase == "began" then
                pressed = nil
                for _, b in ipairs(buttons) do
                    if b[1].hit(x, y) then
                        pressed = b
                    end
                end
                return pressed ~= nil
            end
            if phase == "ended" and pressed and pressed[1].hit(x, y) then
                pressed[2]()
                refresh()
            end
            if phase == "ended" or phase == "cancelled" then
                pressed = nil
            end
            return true
        end,
    }
end

return screen
