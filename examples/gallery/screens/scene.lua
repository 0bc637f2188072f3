-- Scene: a results panel read from a compiled scene file (ccbi/results.ccbi, compiled at
-- build time by tools/ccbc from scene/results.json). Its buttons call the script
-- functions registered under their callback names; opening the screen plays the "entry"
-- timeline, which the file chains to "celebrate". Details opens a modal dialog from
-- ccbi/dialog.ccbi in a luaShadeCCBLayer over a dimmed screen.

local ui = require("screens.ui")

local screen = {}

function screen.build(parent, area)
    local y = ui.heading(parent, area, "Scene",
        "A results panel from a compiled scene file: its buttons call script functions, its timelines play by name.")

    local panel = luaCCBNode:create()
    local status
    local replays = 0
    local dialog, dim

    -- Each event goes to the screen's status line and to the log (the gallery test reads it).
    local function report(text)
        status:setString(text)
        print("gallery: scene " .. text)
    end

    local function setButtons(enabled)
        panel:controlButtonForName("replay"):setEnabled(enabled)
        panel:controlButtonForName("details"):setEnabled(enabled)
    end

    local function closeDialog()
        if dialog then
            dialog:removeFromParentAndCleanup(true)
            dim:removeFromParentAndCleanup(true)
            dialog, dim = nil, nil
            setButtons(true)
        end
    end

    local function openDialog()
        if dialog then
            return
        end
        local win = Director:getInstance():getWinSize()
        dim = LayerColor:create(Color4B(0, 0, 0, 150), win.width, win.height)
        dim:setPosition(-parent:getPositionX(), -parent:getPositionY())
        parent:addChild(dim, 10)
        dialog = luaShadeCCBLayer:create()
        dialog:registerFunctionWithFuncName("onClose", function()
            report("dialog closed")
            closeDialog()
        end)
        if not dialog:openCCBFile("dialog.ccbi") then
            dim:removeFromParentAndCleanup(true)
            dialog, dim = nil, nil
            return
        end
        dialog:labelTTFForName("message"):setString("Replays this visit: " .. replays)
        parent:addChild(dialog, 11)
        -- The panel's buttons sit below the dialog's touch priority; keep them quiet.
        setButtons(false)
        report("dialog open")
    end

    panel:registerFunctionWithFuncName("onReplay", function()
        replays = replays + 1
        report("replay " .. replays)
        panel:runAnimations("entry")
    end)
    panel:registerFunctionWithFuncName("onDetails", openDialog)

    if not panel:openCCBFile("results.ccbi") then
        local missing = ui.label("results.ccbi could not be read", 20, ui.colors.accent)
        missing:setPosition(area.x + area.width / 2, (y + area.bottom) / 2)
        parent:addChild(missing)
        return {}
    end
    status = panel:labelTTFForName("status")
    panel:registerAnimFunc(function(name)
        report("timeline " .. name .. " done")
    end)

    local size = panel:getContentSize()
    panel:setPosition(area.x + (area.width - size.width) / 2, math.max(area.bottom, y - 30 - size.height))
    parent:addChild(panel)

    return {
        shown = function() panel:runAnimations("entry") end,
        hidden = closeDialog,
    }
end

return screen
