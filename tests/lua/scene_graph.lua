-- The scene graph refuses what would make it a loop: a node added under its own
-- descendant (the running scene under one of its nodes) stays where it was, and the
-- next frames visit the tree as before.

test.case('a node cannot become its own ancestor', function()
    local a = Node:create()
    local b = Node:create()
    test.scene:addChild(a)
    a:addChild(b)
    local square = LayerColor:create(Color4B(255, 0, 0, 255), 20, 20)
    b:addChild(square)
    for _, parent in ipairs({ a, b, square }) do
        parent:addChild(test.scene)
        test.equal(test.scene:getParent(), nil, 'the scene has no parent')
    end
    test.equal(a:getChildrenCount(), 1, 'a keeps b alone')
    test.equal(b:getChildrenCount(), 1, 'b keeps the square alone')
    test.equal(square:getChildrenCount(), 0, 'the square has no children')
    b:addChild(a) -- a has a parent: refused as well
    test.equal(b:getChildrenCount(), 1, 'b unchanged')
    test.frames(2)
    local r = test.pixel(10, 10)
    test.equal(r, 255, 'the tree still draws')
end)

test.case('numbers given to integer parameters convert as the phone converts them', function()
    local nan = 0 / 0
    local node = Node:create()
    -- value given, tag read back
    local tags = {
        { 7.9, 7 }, { -7.9, -7 }, { 1e300, 2147483647 }, { -1e300, -2147483648 },
        { 2147483648, 2147483647 }, { math.huge, 2147483647 }, { -math.huge, -2147483648 }, { nan, 0 },
    }
    for _, case in ipairs(tags) do
        node:setTag(case[1])
        test.equal(node:getTag(), case[2], 'tag from ' .. tostring(case[1]))
    end
    -- An 8-bit opacity keeps the low bits of the 32-bit value, saturated first.
    local sprite = Sprite:create()
    local opacities = { { 128, 128 }, { 300, 44 }, { -1, 255 }, { 1e300, 255 }, { -1e300, 0 }, { nan, 0 } }
    for _, case in ipairs(opacities) do
        sprite:setOpacity(case[1])
        test.equal(sprite:getOpacity(), case[2], 'opacity from ' .. tostring(case[1]))
    end
end)
