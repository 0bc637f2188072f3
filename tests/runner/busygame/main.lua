-- The runner tests' busy game: everything that holds resources at shutdown at once. A
-- vuRori animation plays its sections (the animation and sheet records are cached), the
-- download client fetches and unpacks an archive (its worker and curl), and the engine's
-- HTTP client and the script HTTP client each fetch a file (their workers). Every piece
-- reports on standard error; once all have finished the game ends itself.
--   COURTSIDE_TEST_ASSETS  folder holding hoop.vur, hoop.plist and hoop.png
--   COURTSIDE_TEST_BASE    http://127.0.0.1:PORT serving /update.zip and /hello.txt

local function say(text)
    io.stderr:write("game: " .. text .. "\n")
end

local assets = os.getenv("COURTSIDE_TEST_ASSETS") or ""
local base = os.getenv("COURTSIDE_TEST_BASE") or ""
local writable = FileUtils:getInstance():getWritablePath()

local director = Director:getInstance()
local scene = Scene:create()
scene:addChild(LayerColor:create(Color4B(40, 110, 60, 255)))

local pending = { animation = true, download = true, http = true, script = true }
local function finished(what)
    if not pending[what] then
        return
    end
    pending[what] = nil
    say(what .. " done")
    if next(pending) == nil then
        say("all done")
        exitGame()
    end
end

-- The animation: two sections in turn.
local node = vuRoriNode:create(assets .. "hoop.vur", 7, assets .. "hoop.plist")
if node then
    node:setPosition(Point(320, 480))
    scene:addChild(node)
    local ended = 0
    node:registerScriptTapHandler(function(_, _, section)
        say("section ended: " .. section)
        ended = ended + 1
        if ended == 1 then
            node:playSection("shoot")
        else
            finished("animation")
        end
    end)
    node:playSection("dribble")
else
    say("animation missing")
end

-- The download and unpacking.
local client = ExtDownloadClient:getInstance()
client:registerScriptHandler(function(event, a, b)
    if event == "success" then
        finished("download")
    elseif event == "error" then
        say("download error " .. tostring(a) .. " " .. tostring(b))
    end
end)
client:setUpZipDir(writable .. "unpacked/")
local request = DownloadRequest:new()
request:setUrl(base .. "/update.zip")
request:setSavePath(writable .. "unpacked/update.zip")
request:setTag("busy")
request:autorelease()
client:downloadRes(request)

-- The engine's HTTP client.
local get = HttpRequest:new()
get:setRequestType(HttpRequest.kHttpGet)
get:setUrl(base .. "/hello.txt")
get:registerScriptTapHandler(function(tag, response)
    say("http " .. response:getResponseCode() .. " " .. response:getResponseDataBuffer())
    finished("http")
end)
HttpClient:getInstance():send(get)
get:release()

-- The script HTTP client.
local scriptClient
scriptClient = LuaHttpClient:createClientWithHandler(ScriptEventHandler:create(function(event)
    if event == "finished" then
        -- The script owns the client and ends it, as a game must.
        scriptClient:closeClient()
        scriptClient = nil
        finished("script")
    elseif event == "error" then
        say("script http error")
    end
end))
scriptClient:downloadFile(base .. "/", "fetched/hello.txt")

director:runWithScene(scene)
