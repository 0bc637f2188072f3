-- The system's widgets from a script, in a running scene under the fixed 1/60 s step.

test.case('a countdown steps each second and ends once', function()
    local c = ExtCountdownLabel:create(3, 1)
    c:setShowType(1)
    test.scene:addChild(c)
    local steps, ends = {}, {}
    c:registerScriptTimeHandler(function(label, interval)
        steps[#steps + 1] = label:getString() .. ' ' .. interval
    end)
    c:registerScriptTapHandler(function(label, event)
        ends[#ends + 1] = event
    end)
    test.frames(60)
    test.equal(steps[1], '02秒 1')
    test.frames(120)
    test.equal(#steps, 2, 'no step event for the step that reaches 0')
    test.equal(ends[1], 'end')
    test.equal(#ends, 1)
    test.equal(c:getString(), '00秒')
end)

test.case('the radar draws its corner colours and white at the centre', function()
    local radar = LayerColorExt:create(Color4B(0, 0, 0, 255), 200, 200)
    test.scene:addChild(radar)
    test.frames(1)
    local r, g, b = test.pixel(100, 100)
    test.truthy(r > 200 and g > 200 and b > 200, 'white centre')
    r, g, b = test.pixel(155, 24)
    test.truthy(r > 150 and g < 110 and b < 110, 'red corner 1')
    r, g, b = test.pixel(100, 192)
    test.truthy(r > 150 and g > 150 and b < 110, 'yellow corner 4')
    radar:setPercentage(0, 0, 0, 0, 0)
    test.frames(1)
    r, g, b = test.pixel(100, 100)
    test.equal(r + g + b, 0, 'collapsed to the centre')
end)

test.case('the line node rules its frame into bands', function()
    local node = ExtDrawNode:create(Size(120, 90), 4)
    node:setPosition(40, 300)
    test.scene:addChild(node)
    node:drawLine(Point(10, 45), Point(110, 45), 4, Color4F(1, 0, 0, 1))
    test.frames(1)
    local r, g, b = test.pixel(100, 330)
    test.near(r, 51, 2, 'rule at a third of the height')
    r = test.pixel(100, 345)
    test.equal(r, 255, 'the drawn line')
    r, g, b = test.pixel(100, 315)
    test.equal(r + g + b, 0, 'nothing inside a band')
end)

test.case('a stroke label outlines its text and keeps one baked sprite', function()
    local s = StrokeLabelTTF:create('HIT', 'DejaVu Sans:bold', 40)
    s:setColor(Color3B(255, 255, 255))
    s:setStrokeColor(Color3B(255, 0, 0))
    s:setStrokeSize(3)
    s:setPosition(320, 600)
    test.scene:addChild(s)
    test.frames(1)
    local red, white = 0, 0
    for y = 570, 630 do
        for x = 260, 380 do
            local r, g, b = test.pixel(x, y)
            if r > 200 and g < 80 and b < 80 then
                red = red + 1
            elseif r > 220 and g > 220 and b > 220 then
                white = white + 1
            end
        end
    end
    test.truthy(white > 100, 'text drawn: ' .. white)
    test.truthy(red > 100, 'outline drawn: ' .. red)
    test.equal(s:getChildrenCount(), 1)
    s:setString('HIT')
    s:setString('RUN')
    test.equal(s:getChildrenCount(), 1)
end)
