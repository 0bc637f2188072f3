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
