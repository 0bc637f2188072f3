-- ZLattice lines read back in pixels, and AutoJoinNode strips moved as a script moves
-- them.

local function lit(x, y)
    local r, g, b = test.pixel(x, y)
    return (r or 0) + (g or 0) + (b or 0) > 0
end

-- A one-point line at integer x may land on the pixel column either side.
local function columnLit(x, y)
    return lit(x, y) or lit(x - 1, y)
end
local function rowLit(x, y)
    return lit(x, y) or lit(x, y - 1)
end

test.case('lattice lines at 10, 40, 70, 100 and 20, 50, 80, in the lattice colour', function()
    local lattice = ZLattice:create()
    lattice:setRect(Rect(10, 20, 90, 60), 3, 2)
    test.scene:addChild(lattice)
    test.frames(1)
    for _, x in ipairs({ 10, 40, 70, 100 }) do
        test.truthy(columnLit(x, 35), 'vertical line at ' .. x)
        test.truthy(columnLit(x, 78), 'vertical line up to 80 at ' .. x)
    end
    for _, y in ipairs({ 20, 50, 80 }) do
        test.truthy(rowLit(25, y), 'horizontal line at ' .. y)
        test.truthy(rowLit(98, y), 'horizontal line to 100 at ' .. y)
    end
    for _, p in ipairs({ { 25, 35 }, { 55, 65 }, { 85, 35 }, { 104, 35 }, { 25, 84 }, { 40, 90 } }) do
        test.truthy(not lit(p[1], p[2]), 'nothing at ' .. p[1] .. ',' .. p[2])
    end
    -- (41, 23, 21) at alpha 150 over black.
    local r, g, b = test.pixel(25, 50)
    if r + g + b == 0 then
        r, g, b = test.pixel(25, 49)
    end
    test.near(r, 41 * 150 / 255, 2, 'red')
    test.near(g, 23 * 150 / 255, 2, 'green')
    test.near(b, 21 * 150 / 255, 2, 'blue')

    -- Truncated steps: 100 wide in 3 columns gives 0, 33, 66, 99.
    lattice:setRect(Rect(200, 20, 100, 60), 3, 1)
    test.frames(1)
    for _, x in ipairs({ 200, 233, 266, 299 }) do
        test.truthy(columnLit(x, 50), 'truncated line at ' .. x)
    end
    test.truthy(not columnLit(301, 50), 'none at the far edge')
    lattice:removeFromParent()
end)

test.case('mended: zero or negative columns or rows draw nothing in that direction', function()
    local lattice = ZLattice:create()
    test.scene:addChild(lattice)
    for _, c in ipairs({ { 0, 2 }, { -3, 2 } }) do
        lattice:setRect(Rect(10, 20, 90, 60), c[1], c[2])
        test.frames(1)
        test.truthy(not columnLit(40, 35) and not columnLit(10, 35), 'no vertical lines with ' .. c[1] .. ' columns')
        test.truthy(rowLit(25, 50), 'the rows still drawn')
    end
    lattice:setRect(Rect(10, 20, 90, 60), 3, 0)
    test.frames(1)
    test.truthy(not rowLit(25, 50) and not rowLit(25, 20), 'no horizontal lines with 0 rows')
    test.truthy(columnLit(40, 35), 'the columns still drawn')
    lattice:setRect(Rect(10, 20, 90, 60), 3, -1)
    test.frames(1)
    test.truthy(not rowLit(25, 50), 'nor with -1 rows')
    lattice:removeFromParent()
end)

test.case('a lattice from sizes gone wrong draws a bounded grid, or nothing, and the frame goes on', function()
    local lattice = ZLattice:create()
    test.scene:addChild(lattice)
    -- Steps of one point over a vast rectangle: the lines the screen shows are drawn,
    -- the frame is not spent on the billion beyond it.
    lattice:setRect(Rect(0, 20, 2e9, 60), 2000000000, 2)
    test.frames(1)
    test.truthy(columnLit(300, 35) and columnLit(301, 35), 'one-point steps ink every column')
    -- Steps too large for an int: the first line at the origin, the others far off.
    lattice:setRect(Rect(10, 20, 1e30, 60), 2, 2)
    test.frames(1)
    test.truthy(columnLit(10, 35), 'the first vertical line')
    test.truthy(not columnLit(40, 35), 'the next lies far beyond the screen')
    for _, r in ipairs({ Rect(0 / 0, 20, 90, 60), Rect(10, 20, 1 / 0, 60), Rect(10, 20, 90, -1 / 0) }) do
        lattice:setRect(r, 3, 2)
        test.frames(1)
        test.truthy(not columnLit(40, 35) and not rowLit(25, 50), 'nothing for a rectangle that is not finite')
    end
    lattice:setRect(Rect(10, 20, 90, 60), 3, 2)
    test.frames(1)
    test.truthy(columnLit(40, 35) and rowLit(25, 50), 'a sound rectangle draws again')
    lattice:removeFromParent()
end)

local function panels(count, w, h)
    local array, list = Array:create(), {}
    for i = 1, count do
        local p = LayerColor:create(Color4B(60 * i, 0, 0, 255), w, h)
        array:addObject(p)
        list[i] = p
    end
    return array, list
end

test.case('three panels join edge to edge and wrap as the strip moves', function()
    local array, list = panels(3, 480, 100)
    local strip = AutoJoinNode:createWithNodes(array, 0)
    test.scene:addChild(strip)
    for i, x in ipairs({ -480, -1, 478 }) do
        test.equal(list[i]:getPositionX(), x, 'panel ' .. i .. ' x')
        test.equal(list[i]:getTag(), i - 1, 'panel ' .. i .. ' tag')
    end
    -- Moved left until the first panel is below -720 in the world: it goes to the end.
    strip:setPositionX(-239)
    test.frames(1)
    test.equal(list[1]:getPositionX(), -480, 'at -719 it stays')
    strip:setPositionX(-241)
    test.frames(1)
    test.equal(list[1]:getPositionX(), 478 + 479, 'behind the last panel')
    -- The order rotated: next the second panel (-1 - 241 = -242) waits for -720.
    strip:setPositionX(-241 - 479)
    test.frames(1)
    test.equal(list[2]:getPositionX(), 957 + 479, 'the second panel follows')
    -- And back to 0: the far panels (world x beyond 720) jump in front of the first,
    -- one after the other, in tag order.
    strip:setPositionX(0)
    test.frames(1)
    test.equal(list[1]:getPositionX(), 478 - 480 + 1, 'panel 1 in front of panel 3')
    test.equal(list[2]:getPositionX(), -1 - 480 + 1, 'panel 2 in front of panel 1')
    test.equal(list[3]:getPositionX(), 478, 'panel 3 stayed')
    strip:removeFromParent()

    -- Vertical strips do the same along y.
    local varray, vlist = panels(3, 100, 300)
    local column = AutoJoinNode:createWithNodes(varray, 1)
    test.scene:addChild(column)
    for i, y in ipairs({ -300, -1, 298 }) do
        test.equal(vlist[i]:getPositionY(), y, 'vertical panel ' .. i .. ' y')
        test.equal(vlist[i]:getPositionX(), 0, 'vertical panel ' .. i .. ' x')
    end
    column:setPositionY(-151)
    test.frames(1)
    test.equal(vlist[1]:getPositionY(), 298 + 299, 'recycled along y')
    column:removeFromParent()
end)

test.case('mended: other panel counts only lay out; removed panels are skipped', function()
    for _, n in ipairs({ 1, 2, 4 }) do
        local array, list = panels(n, 200, 50)
        local strip = AutoJoinNode:createWithNodes(array, 0)
        test.scene:addChild(strip)
        strip:setPositionX(-2000)
        test.frames(2)
        test.equal(list[1]:getPositionX(), -200, n .. ' panels: no recycling')
        strip:removeFromParent()
    end
    local array, list = panels(3, 200, 50)
    local strip = AutoJoinNode:createWithNodes(array, 0)
    test.scene:addChild(strip)
    list[3]:removeFromParent() -- the last panel, the one recycling would join onto
    strip:setPositionX(-200)
    test.frames(2)
    test.equal(list[1]:getPositionX(), -200, 'no last panel to join: left alone')
    strip:setPositionX(700)
    test.frames(2)
    strip:removeFromParent()
    -- Panels that already have a parent are not taken.
    local owner = Node:create()
    local held = LayerColor:create(Color4B(1, 1, 1, 255), 50, 50)
    owner:addChild(held)
    local a = Array:create()
    a:addObject(held)
    local s = AutoJoinNode:createWithNodes(a, 0)
    test.truthy(held:getParent() == owner, 'kept by its parent')
    test.equal(s:getChildrenCount(), 0, 'no panel taken')
end)
