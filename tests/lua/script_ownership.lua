-- Script ownership of engine objects, for every bound engine class a script can make
-- itself (Class(...) / new_local, new) and, where it has one, its create(): a script
-- gives back only the references it took, so no call sequence frees what the engine
-- still holds. The sanitizer build turns any slip here into a use-after-free report.

local function noArgs() end

-- name, constructor arguments, create (nil when the class has none)
local classes = {
    { 'Node', noArgs, function() return Node:create() end },
    { 'ClipNode', noArgs, function() return ClipNode:create(Size(40, 40)) end },
    { 'PageView', noArgs, function() return PageView:create() end },
    { 'StrokeLabelTTF', noArgs, function() return StrokeLabelTTF:create('Hi', 'Arial', 20) end },
    { 'TableViewCell', noArgs, nil },
    { 'VarnoScrollView', noArgs, function() return VarnoScrollView:create() end },
    { 'DynamicValueInt', noArgs, function() return DynamicValueInt:create(5) end },
    { 'DynamicValueBool', noArgs, function() return DynamicValueBool:create(true) end },
    { 'DownloadRequest', noArgs, nil },
    { 'DownloadResponse', function() return DownloadRequest() end, nil },
    { 'HttpRequest', noArgs, nil },
    { 'AutoJoinNode', noArgs, function() return AutoJoinNode:createWithNodes(Array:create(), 0) end },
    { 'CircleMenu', noArgs, function() return CircleMenu:create(Size(100, 100)) end },
    { 'CircleUi', noArgs, function() return CircleUi:create(Size(100, 100)) end },
    { 'TabItemButton', noArgs, function() return TabItemButton:createWithSprites(Sprite:create(), Sprite:create()) end },
    { 'TabButton', noArgs, function() return TabButton:createWithArray(Array:create()) end },
    { 'StepView', noArgs, function() return StepView:create() end },
    { 'UnfoldListExt', noArgs, nil },
    { 'UnfoldListItem', noArgs, nil },
}

local function refused(object, method, label)
    local ok, message = pcall(object[method], object)
    test.truthy(not ok, label .. ': ' .. method .. ' refused')
    test.truthy(string.find(tostring(message), "refused in function '" .. method .. "'", 1, true),
        label .. ': ' .. method .. ' says why (' .. tostring(message) .. ')')
end

local function alive(object)
    return (pcall(object.getReferenceCount, object))
end

local function dead(object, label)
    local ok, message = pcall(object.getReferenceCount, object)
    test.truthy(not ok and string.find(tostring(message), "invalid 'self'", 1, true),
        label .. ': gone (' .. tostring(message) .. ')')
end

local function collect()
    collectgarbage()
    collectgarbage()
end

for _, entry in ipairs(classes) do
    local name, args, create = entry[1], entry[2], entry[3]
    local class = _G[name]
    local function make() return class(args()) end
    local function new() return class:new(args()) end

    test.case(name .. '(): release and delete are refused, one autorelease hands it to the pool', function()
        local object = make()
        refused(object, 'release', 'collected')
        refused(object, 'delete', 'collected')
        test.equal(object:getReferenceCount(), 1, 'nothing given back')
        object:autorelease()
        refused(object, 'autorelease', 'second autorelease')
        test.frames(1)
        dead(object, 'after the drain')
        collect()
    end)

    test.case(name .. '(): what the script retains it releases, once', function()
        local object = make()
        object:retain()
        object:retain()
        test.equal(object:getReferenceCount(), 3, 'two retains')
        object:release()
        object:autorelease() -- the second retain, not the collector's reference
        test.equal(object:getReferenceCount(), 2, 'one given back now, one at the drain')
        test.frames(1)
        test.equal(object:getReferenceCount(), 1, 'the collector still holds it')
        refused(object, 'release', 'retains used up')
        object = nil
        collect()
        test.frames(1)
    end)

    test.case(name .. '(): an autoreleased object held by native code outlives the drain and the collector', function()
        local holder = Array:create()
        holder:retain()
        local object = make()
        holder:addObject(object)
        object:autorelease()
        test.frames(1)
        collect()
        test.truthy(alive(object), 'held by the array')
        test.equal(object:getReferenceCount(), 1, 'only the array')
        holder:removeAllObjects()
        dead(object, 'once the array lets go')
        holder:release()
    end)

    test.case(name .. ':new() is the script\'s to release once', function()
        local object = new()
        refused(object, 'delete', 'new')
        object:release()
        dead(object, 'released')
        local other = new()
        other:autorelease()
        refused(other, 'autorelease', 'new, second autorelease')
        refused(other, 'release', 'new, after autorelease')
        test.frames(1)
        dead(other, 'after the drain')
        collect()
    end)

    if create then
        test.case(name .. ':create(): the pool\'s reference is not the script\'s', function()
            local object = create()
            test.truthy(object, 'created')
            refused(object, 'release', 'created')
            refused(object, 'autorelease', 'created')
            refused(object, 'delete', 'created')
            object:retain()
            object:autorelease() -- gives back the retain at the next drain
            test.frames(1)
            dead(object, 'after the drain')
            collect()
        end)
    end
end

test.case('a node given to the scene by a collected handle stays until the scene lets go', function()
    local node = Node()
    test.scene:addChild(node)
    node:autorelease()
    test.frames(1)
    collect()
    test.equal(node:getReferenceCount(), 1, 'the scene alone')
    refused(node, 'release', 'scene node')
    node:removeFromParent()
    dead(node, 'removed')
end)

test.case('value types keep delete; a deleted value is never freed again', function()
    local list = StringList()
    list:push_back('a')
    list:delete()
    local ok, message = pcall(list.size, list)
    test.truthy(not ok and string.find(tostring(message), "invalid 'self'", 1, true), 'deleted: ' .. tostring(message))
    collect()
end)
