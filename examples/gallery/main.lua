-- The gallery: the demo game for the desktop runner. It builds a court through the
-- engine's bindings, bounces a ball, follows taps, and shows the host's lifecycle: a
-- return from the background adds a blue marker, and R (the runner's "gameRestart")
-- starts this script afresh in a new Lua state; the number of starts is kept in the
-- user defaults, one yellow marker each, so that a restart can be seen on screen.

local director = Director:getInstance()
local size = director:getWinSize()
local store = UserDefault:getInstance()

local starts = store:getIntegerForKey("gallery.starts", 0) + 1
store:setIntegerForKey("gallery.starts", starts)
store:flush()
print("gallery: main.lua started (start " .. starts .. ", " .. size.width .. "x" .. size.height .. ")")

-- Native modules registered by the host are there before this line runs.
local cjson = require("cjson")
print("gallery: modules " .. cjson.encode({
    url = urlEncoding("court & ball"),
    socket = type(socket) == "table",
    bridge = type(NDKHelper) == "table",
}))

local scene = Scene:create()

-- The court, the half-court line and the centre circle's stand-in.
local court = LayerColor:create(Color4B(40, 110, 60, 255), size.width, size.height)
scene:addChild(court)
local line = LayerColor:create(Color4B(240, 240, 240, 255), size.width, 8)
line:setPosition(0, size.height / 2 - 4)
scene:addChild(line)
local centre = LayerColor:create(Color4B(240, 240, 240, 255), 120, 120)
centre:setPosition(size.width / 2 - 60, size.height / 2 - 60)
scene:addChild(centre)
local centreInner = LayerColor:create(Color4B(40, 110, 60, 255), 104, 104)
centreInner:setPosition(8, 8)
centre:addChild(centreInner)

-- One marker per start along the top edge: a restart adds one.
for i = 1, math.min(starts, 12) do
    local marker = LayerColor:create(Color4B(250, 210, 60, 255), 30, 30)
    marker:setPosition(20 + (i - 1) * 45, size.height - 60)
    scene:addChild(marker)
end

-- The ball bounces between the baselines for ever.
local ball = LayerColor:create(Color4B(230, 120, 30, 255), 80, 80)
ball:setPosition(size.width / 2 - 40, 120)
scene:addChild(ball, 10)
local up = EaseInOut:create(MoveTo:create(1.2, Point(size.width / 2 - 40, size.height - 220)), 2)
local down = EaseInOut:create(MoveTo:create(1.2, Point(size.width / 2 - 40, 120)), 2)
ball:runAction(RepeatForever:create(Sequence:createWithTwoActions(up, down)))

-- A tap moves a second ball there.
local tapBall = LayerColor:create(Color4B(250, 250, 250, 255), 40, 40)
tapBall:setVisible(false)
scene:addChild(tapBall, 11)
local touchLayer = Layer:create()
touchLayer:registerScriptTouchHandler(function(phase, x, y)
    if phase == "began" then
        return true
    end
    if phase == "ended" then
        tapBall:stopAllActions()
        tapBall:setVisible(true)
        tapBall:runAction(MoveTo:create(0.25, Point(x - 20, y - 20)))
    end
    return false
end)
touchLayer:setTouchEnabled(true)
scene:addChild(touchLayer)

if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end

-- Called by the host when the application goes to the background and comes back. The
-- frame loop is already stopped (or running again) when these run; each return adds a
-- blue marker along the bottom edge.
local returns = 0

function KV_GO_TO_BACKGROUND()
    print("gallery: to the background")
end

function KV_BACK_FROM_BACKGROUND()
    returns = returns + 1
    print("gallery: back from the background (" .. returns .. ")")
    if returns <= 12 then
        local marker = LayerColor:create(Color4B(60, 140, 250, 255), 30, 30)
        marker:setPosition(20 + (returns - 1) * 45, 30)
        scene:addChild(marker)
    end
end

-- The gallery's screens over this court, when the game folder has them.
local files = FileUtils:getInstance()
local galleryScript = files:fullPathForFilename("screens/gallery.lua")
if files:isFileExist(galleryScript) then
    require("screens.gallery").open(scene)
end
