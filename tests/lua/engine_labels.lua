-- The engine's TrueType label from a script.

test.case('labels keep their text and alignment numbers', function()
    local label = LabelTTF:create('Hi', 'DejaVu Sans', 24)
    test.truthy(label, 'a font was found')
    test.equal(tolua.type(label), 'LabelTTF')
    test.equal(label:getString(), 'Hi')
    test.truthy(label:getContentSize().width > 0, 'text has a size')
    label:setHorizontalAlignment(TextHAlignment.Right)
    test.equal(label:getHorizontalAlignment(), 2)
    label:setString('Longer text')
    test.equal(label:getString(), 'Longer text')
end)

-- Ink (lit pixels) in a row band of the label's box.
local function inkIn(x0, y0, w, h)
    local lit = 0
    for x = x0, x0 + w - 1 do
        for y = y0, y0 + h - 1 do
            local r, g, b = test.pixel(x, y)
            if r and (r > 0 or g > 0 or b > 0) then
                lit = lit + 1
            end
        end
    end
    return lit
end

test.case('a text changed several times in a frame draws the last one, at its size', function()
    local label = LabelTTF:create('1', 'DejaVu Sans', 24)
    label:setAnchorPoint(Point(0, 0))
    label:setPosition(Point(10, 10))
    test.scene:addChild(label)
    test.frames(1)
    local one = label:getContentSize().width
    test.truthy(inkIn(10, 10, 40, 30) > 0, 'the first text is drawn')
    label:setString('1 2')
    label:setString('111111')
    -- The size follows at once, before any frame.
    local wide = label:getContentSize().width
    test.truthy(wide > one * 5, 'six digits are about six times as wide')
    -- So does the texture, asked for before the frame.
    local texture = label:getTexture()
    test.equal(texture:getPixelsWide(), math.floor(wide + 0.5), 'the texture is the new text')
    test.frames(1)
    test.truthy(inkIn(10 + math.floor(wide) - 12, 10, 12, 30) > 0, 'the last digit is drawn')
    label:setVisible(false)
    label:setString('2')
    test.frames(1)
    test.equal(inkIn(10, 10, math.floor(wide), 30), 0, 'hidden: nothing drawn')
    label:setVisible(true)
    test.frames(1)
    test.equal(inkIn(10 + 30, 10, math.floor(wide) - 30, 30), 0, 'shown again with the short text')
    test.truthy(inkIn(10, 10, 30, 30) > 0, 'and the short text is drawn')
    label:removeFromParent()
end)
