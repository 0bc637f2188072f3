-- Shared look of the gallery's screens: colours, fonts, labels, panels and buttons built
-- from the gallery sprite sheet. Sizes are design points (640 wide).

local ui = {}

ui.font = "DejaVu Sans"
ui.boldFont = "DejaVu Sans:bold"
ui.cjkFont = "Noto Sans CJK SC:bold"

ui.colors = {
    floor = Color4B(16, 40, 30, 255),     -- the dark court behind every screen
    floorLine = Color4F(0.32, 0.55, 0.42, 0.55),
    text = Color3B(236, 242, 236),
    dim = Color3B(150, 178, 160),
    accent = Color3B(250, 170, 60),
    gold = Color3B(255, 214, 90),
    tabIdle = Color4B(28, 62, 46, 255),
    tabActive = Color4B(238, 120, 36, 255),
}

local sheetLoaded = false

-- The gallery sheet's frames, loaded once per script state.
function ui.loadSheet()
    if not sheetLoaded then
        SpriteFrameCache:getInstance():addSpriteFramesWithFile("assets/gallery.plist")
        sheetLoaded = true
    end
end

function ui.label(text, size, color, font)
    local label = LabelTTF:create(text, font or ui.font, size)
    label:setColor(color or ui.colors.text)
    return label
end

-- A label wrapped inside a fixed width, growing downwards from its top-left corner.
function ui.paragraph(text, size, width, color, font)
    local label = LabelTTF:create(text, font or ui.font, size, Size(width, 0), TextHAlignment.Left, TextVAlignment.Top)
    label:setColor(color or ui.colors.text)
    label:setAnchorPoint(Point(0, 1))
    return label
end

-- A nine-slice panel of the sheet with its bottom-left corner at (x, y).
function ui.panel(frame, x, y, width, height, insets)
    local panel = Scale9Sprite:createWithSpriteFrameName(frame)
    local i = insets or 16
    local original = panel:getOriginalSize()
    panel:setCapInsets(Rect(i, i, original.width - 2 * i, original.height - 2 * i))
    panel:setContentSize(Size(width, height))
    panel:setAnchorPoint(Point(0, 0))
    panel:setPosition(x, y)
    return panel
end

-- A demo card: a panel with a caption along its top edge. Returns the card node; its
-- content size is (width, height) and children use its bottom-left corner as origin.
function ui.card(parent, caption, x, y, width, height)
    local card = Node:create()
    card:setPosition(x, y)
    card:setContentSize(Size(width, height))
    card:addChild(ui.panel("panel.png", 0, 0, width, height))
    local title = ui.label(caption, 19, ui.colors.gold, ui.boldFont)
    title:setAnchorPoint(Point(0, 1))
    title:setPosition(14, height - 10)
    card:addChild(title, 5)
    parent:addChild(card)
    return card
end

-- A button: an orange panel with a label; `button.hit(x, y)` tells whether a world point
-- falls on it, and `button.setText` relabels it.
function ui.button(parent, text, x, y, width, height)
    local node = Node:create()
    node:setPosition(x, y)
    node:setContentSize(Size(width, height))
    local face = ui.panel("button.png", 0, 0, width, height)
    node:addChild(face)
    local label = ui.label(text, 22, Color3B(255, 255, 255), ui.boldFont)
    label:setPosition(width / 2, height / 2)
    node:addChild(label, 1)
    parent:addChild(node)
    local button = { node = node, label = label }
    function button.hit(wx, wy)
        if not node:isVisible() or not parent:isVisible() then
            return false
        end
        local p = node:convertToNodeSpace(Point(wx, wy))
        return p.x >= 0 and p.y >= 0 and p.x <= width and p.y <= height
    end
    function button.setText(t)
        label:setString(t)
    end
    function button.setEnabled(enabled)
        face:setColor(enabled and Color3B(255, 255, 255) or Color3B(110, 110, 110))
        button.enabled = enabled
    end
    button.enabled = true
    return button
end

-- The heading every screen starts with: a title and a line under it, which short screens
-- (the 960-point design height) leave out to keep room for the content.
function ui.heading(parent, area, title, subtitle)
    local t = ui.label(title, 34, ui.colors.text, ui.boldFont)
    t:setAnchorPoint(Point(0, 1))
    t:setPosition(area.x, area.top)
    parent:addChild(t)
    if area.top - area.bottom < 800 then
        return area.top - 50
    end
    local s = ui.paragraph(subtitle, 17, area.width, ui.colors.dim)
    s:setPosition(area.x, area.top - 44)
    parent:addChild(s)
    return area.top - 44 - s:getContentSize().height - 14
end

-- The hue wheel, for colourful sprites: h in 0..1.
function ui.hue(h)
    local r = math.abs(h * 6 - 3) - 1
    local g = 2 - math.abs(h * 6 - 2)
    local b = 2 - math.abs(h * 6 - 4)
    local function byte(v)
        return math.floor(math.max(0, math.min(1, v)) * 200 + 55)
    end
    return Color3B(byte(r), byte(g), byte(b))
end

return ui
