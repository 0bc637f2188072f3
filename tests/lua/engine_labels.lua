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
