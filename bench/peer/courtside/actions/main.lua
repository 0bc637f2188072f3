-- 10,000 nodes, each moving back and forth under native move actions.
local P = dofile(os.getenv("PEER_COMMON") .. "/courtside.lua")
local n = 10000
for i = 1, n do
    local node = Node:create()
    node:setPosition(i % P.width, i % P.height)
    P.scene:addChild(node)
    node:runAction(RepeatForever:create(Sequence:createWithTwoActions(
        MoveBy:create(1, Point(10, 0)), MoveBy:create(1, Point(-10, 0)))))
end
P.start(function() end, function() end)
