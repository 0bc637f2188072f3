-- VarnoScrollView driven the way a player drives it: touches through the dispatcher,
-- frames at the fixed 1/60 s step, pixels read back. The surface is 1:1 with the design
-- size at the default 160 DPI, so a drag starts after 7 points.

local kView = { x = 100, y = 100, w = 200, h = 200 }

-- A 200 x 200 view at (100, 100) over a 200 x 600 container of three 200-point bands,
-- red at the bottom, green in the middle, blue at the top.
local function makeView()
    local view = VarnoScrollView:create(Size(kView.w, kView.h), nil)
    view:setPosition(Point(kView.x, kView.y))
    view:setContentSize(Size(kView.w, 600))
    local colours = { Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255) }
    for i, c in ipairs(colours) do
        local band = LayerColor:create(c, kView.w, 200)
        band:setPosition(Point(0, (i - 1) * 200))
        view:addChild(band)
    end
    test.scene:addChild(view)
    return view
end

local function offsetY(view)
    return view:getContentOffset().y
end

local function rgb(x, y)
    local r, g, b = test.pixel(x, y)
    return string.format('%d,%d,%d', r or -1, g or -1, b or -1)
end

-- A finger that goes down at (x, y) and moves by (dx, dy) in steps of at most 10 points.
local function drag(x, y, dx, dy, id)
    test.touchBegan(x, y, id)
    local steps = math.max(1, math.ceil(math.max(math.abs(dx), math.abs(dy)) / 10))
    for i = 1, steps do
        test.touchMoved(x + dx * i / steps, y + dy * i / steps, id)
    end
    return x + dx, y + dy
end

test.case('defaults of create and the offset limits', function()
    local view = VarnoScrollView:create()
    test.equal(view:getViewSize().width, 200, 'view width')
    test.equal(view:getViewSize().height, 200, 'view height')
    test.truthy(view:isBounceable(), 'bounceable')
    test.truthy(view:isClippingToBounds(), 'clipping')
    test.equal(view:getZoomScale(), 1, 'zoom')
    view:setContentSize(Size(200, 600))
    test.equal(view:minContainerOffset().y, -400, 'min offset')
    test.equal(view:maxContainerOffset().y, 0, 'max offset')
    test.equal(view:getUpContainer(), nil, 'no up container yet')

    -- Bounce on: y as given, x never moves. Bounce off: y within [-400, 0].
    view:setContentOffset(Point(50, 120), false)
    test.equal(offsetY(view), 120, 'unclamped with bounce')
    test.equal(view:getContentOffset().x, 0, 'x ignored')
    view:setBounceable(false)
    for _, c in ipairs({ { 120, 0 }, { -900, -400 }, { -150, -150 } }) do
        view:setContentOffset(Point(0, c[1]))
        test.equal(offsetY(view), c[2], 'clamped ' .. c[1])
    end
    -- Content shorter than the view keeps its top at the view's top.
    view:setContentSize(Size(200, 50))
    view:setContentOffset(Point(0, -30))
    test.equal(offsetY(view), 150, 'short content at the top')
end)

test.case('a drag starts after the threshold, along the axis it first took', function()
    local view = makeView()
    test.touchBegan(200, 150)
    test.truthy(view:isDragging(), 'dragging once down')
    test.touchMoved(200, 156) -- 6 points: below 0.04375 inch
    test.truthy(not view:isTouchMoved(), 'below the threshold')
    test.equal(offsetY(view), 0, 'nothing moved below the threshold')
    test.touchMoved(201, 158) -- 8 points from where the touch began
    test.truthy(view:isTouchMoved(), 'passed the threshold')
    test.equal(offsetY(view), 0, 'the move that passes the threshold moves nothing')
    test.touchMoved(230, 178) -- sideways too: the axis is locked vertical
    test.equal(offsetY(view), 20, 'follows the finger 1:1 along y')
    test.equal(view:getContentOffset().x, 0, 'x stays')
    test.touchEnded(230, 178)
    test.truthy(not view:isDragging() and not view:isTouchMoved(), 'idle after the end')
    view:removeFromParent()
end)

test.case('a horizontal first move drags only the down container, and only within its edges', function()
    local view = makeView()
    local up = LayerColor:create(Color4B(255, 255, 0, 255), 50, 600)
    local down = LayerColor:create(Color4B(0, 255, 255, 255), 250, 600)
    view:setBothContainer(up, down, 50, 250)
    test.equal(down:getPositionX(), 50, 'down starts at down left')
    test.truthy(view:getUpContainer() == up and view:getDownContainer() == down, 'both held')

    -- Horizontal first (|dx| >= |dy|), then mostly vertical: only x of the down container.
    local x, y = drag(250, 150, -30, 5)
    test.touchMoved(x, y + 40)
    test.equal(down:getPositionX(), 50 - 20, 'down container moved left by the drag after the threshold step')
    test.equal(offsetY(view), 0, 'container did not move')
    test.touchMoved(110, y + 40)
    test.equal(down:getPositionX(), 200 - 250, 'clamped at view width - down width')
    test.touchEnded(110, y + 40)
    test.frames(30)

    -- Vertical first: the down container stays put.
    local before = down:getPositionX()
    x, y = drag(200, 120, 3, 40)
    test.equal(down:getPositionX(), before, 'down container untouched by a vertical drag')
    test.equal(offsetY(view), 30, 'container moved')
    test.equal(down:getPositionY(), 0, 'down container y follows the up container')
    test.touchEnded(x, y)
    view:removeFromParent()
end)

test.case('bounce off clamps drags; bounce on overshoots, does not glide and relocates in 0.15 s', function()
    local view = makeView()
    view:setBounceable(false)
    local x, y = drag(200, 110, 0, 100) -- would go to +90
    test.equal(offsetY(view), 0, 'clamped at the top limit while dragging')
    test.touchEnded(x, y)

    view:setBounceable(true)
    -- 30 points beyond the limit, last step 10 points: inside the 40-point bounce inset.
    x, y = drag(200, 110, 0, 40)
    test.equal(offsetY(view), 30, 'overshoot allowed with bounce')
    test.touchEnded(x, y)
    test.frames(20)
    test.equal(offsetY(view), 30, 'no glide and no relocation while the step decays')
    test.frames(30) -- 10 x 0.95^45 < 1: the step has stopped and the relocation runs
    test.frames(10)
    test.equal(offsetY(view), 0, 'back at the limit')

    -- Beyond the inset the step stops at once: back within 0.15 s (9 frames).
    x, y = drag(200, 110, 0, 70)
    test.equal(offsetY(view), 60, 'beyond the inset')
    test.touchEnded(x, y)
    test.frames(5)
    local halfway = offsetY(view)
    test.truthy(halfway > 0 and halfway < 60, 'relocating: ' .. halfway)
    test.frames(7)
    test.equal(offsetY(view), 0, 'relocated within 0.15 s')
    view:removeFromParent()
end)

test.case('a second finger is refused once the drag moves; a pinch leaves the scale at 1', function()
    local view = makeView()
    local x, y = drag(150, 110, 0, 20)
    test.equal(offsetY(view), 10, 'first finger drags')
    test.touchBegan(250, 250, 2) -- refused: the drag has started
    test.touchMoved(150, y + 15)
    test.equal(offsetY(view), 25, 'the first finger still drags after the second landed')
    test.touchMoved(260, 260, 2)
    test.equal(offsetY(view), 25, 'the refused finger moves nothing')
    test.touchEnded(150, y + 15)
    test.touchEnded(260, 260, 2)
    test.frames(80)

    -- Two fingers before any drag: a pinch, scale bounds 1.0 and 1.0.
    test.touchBegan(150, 150, 1)
    test.touchBegan(250, 250, 2)
    test.truthy(not view:isDragging(), 'a pinch is no drag')
    test.touchMoved(120, 120, 1)
    test.touchMoved(280, 280, 2)
    test.equal(view:getZoomScale(), 1, 'zoom stays at 1')
    test.touchEnded(120, 120, 1)
    test.touchEnded(280, 280, 2)

    -- Two fingers on one spot: distance 0 must not divide by zero.
    local before = offsetY(view)
    test.touchBegan(200, 200, 1)
    test.touchBegan(200, 200, 2)
    test.touchMoved(230, 230, 2)
    test.equal(view:getZoomScale(), 1, 'zoom after a zero-length pinch')
    test.equal(offsetY(view), before, 'offset untouched')
    test.touchEnded(200, 200, 1)
    test.touchEnded(230, 230, 2)
    -- And the view still drags afterwards.
    x, y = drag(200, 120, 0, 30)
    test.truthy(view:isTouchMoved(), 'drags after the pinch')
    test.touchEnded(x, y)
    view:removeFromParent()
end)

test.case('touches disabled, hidden or removed mid-drag leave the view working', function()
    local view = makeView()

    -- Disabled mid-drag: the drag state is gone at once.
    local x, y = drag(200, 110, 0, 30)
    test.truthy(view:isTouchMoved(), 'moving')
    view:setTouchEnabled(false)
    test.truthy(not view:isDragging() and not view:isTouchMoved(), 'drag cleared by disabling')
    view:setTouchEnabled(true)
    test.touchEnded(x, y)
    test.frames(70)
    local start = offsetY(view)
    x, y = drag(200, 110, 0, 30)
    test.equal(offsetY(view), start + 20, 'a new drag works after re-enabling')
    test.touchEnded(x, y)
    test.frames(70)

    -- Hidden mid-drag, the finger lifts while hidden, shown again: the next touch works.
    x, y = drag(200, 110, 0, 30)
    view:setVisible(false)
    test.touchMoved(x, y + 20)
    test.touchEnded(x, y + 20)
    view:setVisible(true)
    test.frames(70)
    start = offsetY(view)
    x, y = drag(200, 110, 0, 30)
    test.equal(offsetY(view), start + 20, 'drags after being hidden mid-drag')
    test.touchEnded(x, y)
    test.frames(70)

    -- Taken out of the scene mid-drag and put back: the lost end does not block it.
    x, y = drag(200, 110, 0, 30)
    view:retain()
    view:removeFromParentAndCleanup(false)
    test.touchEnded(x, y)
    test.scene:addChild(view)
    view:release()
    start = offsetY(view)
    x, y = drag(200, 110, 0, 30)
    test.equal(offsetY(view), start + 20, 'drags after leaving the scene mid-drag')
    test.touchEnded(x, y)

    -- A hidden parent hides the view from touches too.
    local parent = Node:create()
    test.scene:addChild(parent)
    view:retain()
    view:removeFromParentAndCleanup(false)
    parent:addChild(view)
    view:release()
    parent:setVisible(false)
    test.touchBegan(200, 150)
    test.truthy(not view:isDragging(), 'no touch under a hidden parent')
    test.touchEnded(200, 150)
    parent:removeFromParent()
end)

test.case('drawing is clipped to the view, and a clip node inside restores the view clip', function()
    local view = makeView()
    view:setContentOffset(Point(0, -150)) -- red band top at y 50 of the view, green above
    -- A clip node inside the container, then a sibling drawn after it that reaches past
    -- the clip node's window: the sibling must still be clipped by the view.
    local clip = ClipNode:create(Size(40, 40))
    clip:setPosition(Point(20, 200)) -- view y 50..90 in view space
    clip:addChild(LayerColor:create(Color4B(255, 0, 255, 255), 400, 400))
    view:addChild(clip, 5)
    local after = LayerColor:create(Color4B(255, 255, 255, 255), 400, 30)
    after:setPosition(Point(100, 160)) -- view space y 10..40, x 100..(beyond the view)
    view:addChild(after, 6)
    test.frames(1)
    -- View spans x 100..300, y 100..300 on the surface.
    test.equal(rgb(110, 120), '255,0,0', 'red band inside the view')
    test.equal(rgb(110, 200), '0,255,0', 'green band inside the view')
    test.equal(rgb(110, 95), '0,0,0', 'nothing below the view')
    test.equal(rgb(305, 200), '0,0,0', 'nothing right of the view')
    test.equal(rgb(200, 305), '0,0,0', 'nothing above the view')
    test.equal(rgb(130, 170), '255,0,255', 'clip node content inside its window')
    test.equal(rgb(170, 170), '0,255,0', 'clip node content stops at its window')
    test.equal(rgb(130, 210), '0,255,0', 'clip node content stops at its top')
    test.equal(rgb(250, 125), '255,255,255', 'sibling after the clip node draws inside the view')
    test.equal(rgb(320, 125), '0,0,0', 'sibling after the clip node is still clipped by the view')

    -- Clipping off: the content spills out.
    view:setClippingToBounds(false)
    test.frames(1)
    test.equal(rgb(110, 95), '255,0,0', 'unclipped content below the view')
    view:removeFromParent()
end)

test.case('container replacement and inner containers survive being passed again', function()
    local view = makeView()
    local container = view:getContainer()
    view:setContainer(container) -- the current one: must not be freed on the way
    test.equal(view:getContainer(), container, 'same container')
    test.equal(container:getParent(), view, 'still the view child')

    local up = LayerColor:create(Color4B(255, 255, 0, 255), 50, 600)
    local down = LayerColor:create(Color4B(0, 255, 255, 255), 500, 600)
    view:setBothContainer(up, down, 50, 500)
    test.frames(2) -- the pool drains: up and down live only through the container
    view:setBothContainer(up, down, 60, 500)
    test.equal(up:getParent(), container, 'up re-added')
    test.equal(down:getParent(), container, 'down re-added')
    test.equal(down:getPositionX(), 60, 'new down left')
    test.frames(1)
    test.equal(rgb(130, 150), '255,255,0', 'up drawn over down')
    test.equal(rgb(200, 150), '0,255,255', 'down beside it')

    view:setContainer(container)
    test.equal(view:getUpContainer(), up, 'same container keeps its inner containers')
    local fresh = Layer:create()
    view:setContainer(fresh)
    test.equal(view:getUpContainer(), nil, 'a new container forgets the old inner ones')
    test.equal(view:getDownContainer(), nil, 'down forgotten too')
    local x, y = drag(200, 150, 40, 0) -- horizontal drag without inner containers
    test.touchEnded(x, y)
    test.frames(20)
    view:removeFromParent()
end)

test.case('isNodeVisible and pause', function()
    local view = makeView()
    local top = Node:create()
    top:setContentSize(Size(10, 10))
    top:setPosition(Point(0, 550))
    view:addChild(top)
    test.truthy(not view:isNodeVisible(top), 'the top is out of sight at offset 0')
    view:setContentOffset(Point(0, -400))
    test.truthy(view:isNodeVisible(top), 'in sight at the top')

    local mover = view:getContainer():getChildren():objectAtIndex(0)
    mover:runAction(MoveBy:create(1, Point(0, 60)))
    view:pause(nil)
    test.frames(10)
    test.equal(mover:getPositionY(), 0, 'paused')
    view:resume(nil)
    test.frames(10)
    test.truthy(mover:getPositionY() > 0, 'resumed')
    view:removeFromParent()
end)

test.case('a drag beyond the edge cut short by leaving the scene settles when the view comes back', function()
    local view = makeView()
    local away = Scene:create()
    away:retain()
    test.scene:retain()
    for _, leave in ipairs({ 'scene', 'removal' }) do
        local x, y = drag(200, 110, 0, 60)
        test.truthy(offsetY(view) > 0, leave .. ': dragged beyond the lower edge')
        if leave == 'scene' then
            Director:getInstance():replaceScene(away)
            test.frames(2)
            test.touchEnded(x, y) -- never reaches the view
            Director:getInstance():replaceScene(test.scene)
        else
            view:retain()
            view:removeFromParent()
            test.touchEnded(x, y)
            test.scene:addChild(view)
            view:release()
        end
        test.frames(30)
        test.equal(offsetY(view), 0, leave .. ': back within its limits')
        local start = offsetY(view)
        x, y = drag(200, 110, 0, 30)
        test.equal(offsetY(view), start + 20, leave .. ': the next drag works')
        test.touchEnded(x, y)
        test.frames(70)
    end
    away:release()
    test.scene:release()
    view:removeFromParent()
end)
