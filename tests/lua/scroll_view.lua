-- The engine's scroll view and table cell as scripts see them (registered by the
-- TableView module): the direction constants, offsets, a drag and the cell's index.

test.case('ScrollView from a script: direction, offsets, a drag and zoom bounds', function()
    test.equal(kScrollViewDirectionNone, -1)
    test.equal(kScrollViewDirectionHorizontal, 0)
    test.equal(kScrollViewDirectionVertical, 1)
    test.equal(kScrollViewDirectionBoth, 2)

    local view = ScrollView:create(Size(200, 200))
    view:setPosition(Point(100, 100))
    view:setContentSize(Size(200, 800))
    test.equal(view:getContentSize().height, 800, 'content size is the container\'s')
    test.equal(view:getViewSize().width, 200, 'view size')
    view:addChild(LayerColor:create(Color4B(0, 255, 0, 255), 200, 800))
    test.equal(view:getContainer():getChildrenCount(), 1, 'content went into the container')
    view:setDirection(kScrollViewDirectionVertical)
    test.scene:addChild(view)

    view:setContentOffset(Point(0, -300), false)
    test.equal(view:getContentOffset().y, -300, 'plain offset')
    view:setContentOffsetInDuration(Point(0, -100), 0.15)
    test.frames(12)
    test.equal(view:getContentOffset().y, -100, 'animated offset arrived')

    test.touchBegan(200, 150)
    test.touchMoved(230, 160) -- vertical view: only y counts, 10 points start the drag
    test.touchMoved(260, 190)
    test.equal(view:getContentOffset().y, -70, 'dragged along y only')
    test.equal(view:getContentOffset().x, 0, 'x stays')
    test.touchEnded(260, 190)

    view:setContentOffsetScrolling(Point(0, 80), false) -- beyond the top: settles back
    test.frames(20)
    test.equal(view:getContentOffset().y, 0, 'settled as after a drag')

    view:setZoomScale(3)
    test.equal(view:getZoomScale(), 1, 'zoom bounds 1.0 and 1.0')
    test.truthy(view:isNodeVisible(view:getContainer():getChildren():objectAtIndex(0)), 'content visible')
    test.frames(1)
    local r, g = test.pixel(150, 150)
    test.equal(g, 255, 'content drawn inside the view')
    r, g = test.pixel(150, 305)
    test.equal(g, 0, 'clipped above the view')
    view:setTouchEnabled(false)
    view:removeFromParent()
end)

test.case('TableViewCell keeps its index as its object id', function()
    local cell = TableViewCell()
    test.equal(cell:getIdx(), 4294967295, 'invalid index at first')
    cell:setIdx(12)
    test.equal(cell:getObjectID(), 12, 'object id is the index')
    cell:reset()
    test.equal(cell:getIdx(), 4294967295, 'reset')
    test.scene:addChild(cell)
    test.equal(tolua.type(test.scene:getChildren():objectAtIndex(0)), 'TableViewCell', 'typed through Node')
    cell:removeFromParent()
end)
