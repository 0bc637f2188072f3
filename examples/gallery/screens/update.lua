-- Update: downloads a zip archive from the URL given to the game (the environment
-- variable COURTSIDE_UPDATE_URL), with the download client's state, progress and error
-- events on bars and in a list, unpacks it under the writable folder's gameRes/, where
-- the search paths find downloaded files first, and lists what arrived.

local ui = require("screens.ui")

local screen = {}

local kArchive = "gallery-update.zip"
local kFolder = "gallery-update/"

local function fileSize(path)
    local file = io.open(path, "rb")
    if not file then
        return nil
    end
    local size = file:seek("end")
    file:close()
    return size
end

-- A bar of the given width: a track with a progress timer over it; returns the setter.
local function bar(card, x, y, width, title)
    card:addChild(ui.panel("track.png", x, y, width, 30, 14))
    local fillSprite = Sprite:createWithSpriteFrameName("bar_fill.png")
    local fill = ProgressTimer:create(fillSprite)
    fill:setType(1)
    fill:setMidpoint(Point(0, 0.5))
    fill:setBarChangeRate(Point(1, 0))
    fill:setAnchorPoint(Point(0, 0.5))
    fill:setScaleX((width - 8) / 400)
    fill:setScaleY(22 / 24)
    fill:setPosition(x + 4, y + 15)
    card:addChild(fill)
    local label = ui.label(title, 16, ui.colors.dim)
    label:setAnchorPoint(Point(0, 0))
    label:setPosition(x, y + 36)
    card:addChild(label)
    return function(percent, text)
        fill:setPercentage(percent)
        label:setString(text)
    end
end

function screen.build(parent, area)
    local files = FileUtils:getInstance()
    local writable = files:getWritablePath()
    if writable:sub(-1) ~= "/" then
        writable = writable .. "/"
    end
    local resRoot = writable .. "gameRes/"
    local url = os.getenv("COURTSIDE_UPDATE_URL")
    if url == "" then
        url = nil
    end

    local y = ui.heading(parent, area, "Resource update",
        "The download client fetches a zip archive, unpacks it into gameRes/ and reports each step.")
    local gap = 12

    -- Where the archive comes from.
    local sourceH = 128
    local source = ui.card(parent, "Archive", area.x, y - sourceH, area.width, sourceH)
    local sourceText = url or "No update URL given. Run the runner with --update-url URL, or set "
        .. "COURTSIDE_UPDATE_URL, naming a zip served over HTTP (assets/update.zip is one)."
    local sourceLabel = ui.paragraph(sourceText, url and 17 or 16, area.width - 200, url and ui.colors.text or ui.colors.accent)
    sourceLabel:setPosition(14, sourceH - 40)
    source:addChild(sourceLabel)
    local download = ui.button(source, "Download", area.width - 172, 16, 158, 58)
    download.setEnabled(url ~= nil)
    y = y - sourceH - gap

    -- Progress of the transfer and of the unpacking.
    local progressH = 170
    local progress = ui.card(parent, "Progress", area.x, y - progressH, area.width, progressH)
    local setDownload = bar(progress, 14, 76, area.width - 28, "download: waiting")
    local setUnpack = bar(progress, 14, 12, area.width - 28, "unpack: waiting")
    y = y - progressH - gap

    -- The events as they arrive, newest first.
    local short = area.top - area.bottom < 800
    local eventsH = short and 136 or 196
    local keep = short and 4 or 7
    local eventsCard = ui.card(parent, "Events", area.x, y - eventsH, area.width, eventsH)
    local log = ui.paragraph("", 16, area.width - 28, ui.colors.text)
    log:setPosition(14, eventsH - 42)
    eventsCard:addChild(log)
    local events = {}
    local function note(text)
        table.insert(events, 1, text)
        if #events > keep then
            events[#events] = nil
        end
        log:setString(table.concat(events, "\n"))
        print("gallery: update " .. text)
    end
    y = y - eventsH - gap

    -- What the archive brought.
    local filesH = y - area.bottom
    local filesCard = ui.card(parent, "Unpacked into gameRes/", area.x, area.bottom, area.width, filesH)
    local list = ui.paragraph("nothing yet", 16, area.width - 28, ui.colors.dim)
    list:setPosition(14, filesH - 42)
    filesCard:addChild(list)
    local banner

    local function listFiles(fresh)
        files:purgeCachedEntries()
        local manifestPath = files:fullPathForFilename(kFolder .. "manifest.txt")
        if not files:isFileExist(manifestPath) then
            list:setString("nothing yet")
            list:setColor(ui.colors.dim)
            return false
        end
        local manifest = files:getStringFromFile(manifestPath)
        local lines = { (fresh and "just unpacked:" or "unpacked by an earlier run:") }
        local count = 0
        for name, size in manifest:gmatch("(%S+)%s+(%d+)") do
            local path = resRoot .. kFolder .. name
            local actual = fileSize(path)
            local mark = actual == tonumber(size) and "ok" or (actual and "size differs" or "missing")
            lines[#lines + 1] = string.format("  %s%s  %s bytes  %s", kFolder, name, size, mark)
            count = count + 1
        end
        list:setString(table.concat(lines, "\n"))
        list:setColor(ui.colors.text)
        print("gallery: update listed " .. count .. " files")
        -- The banner comes from the archive, found through the search paths.
        if banner then
            banner:removeFromParent()
            banner = nil
        end
        local bannerPath = files:fullPathForFilename(kFolder .. "banner.png")
        if files:isFileExist(bannerPath) then
            TextureCache:getInstance():removeTextureForKey(bannerPath)
            banner = Sprite:create(bannerPath)
            if banner then
                local s = math.min(1, (area.width - 28) / banner:getContentSize().width,
                    (filesH - 60 - list:getContentSize().height) / banner:getContentSize().height)
                banner:setScale(math.max(s, 0.35))
                banner:setAnchorPoint(Point(0.5, 0))
                banner:setPosition(area.width / 2, 14)
                filesCard:addChild(banner)
            end
        end
        return true
    end

    local client = ExtDownloadClient:getInstance()
    local busy = false
    client:registerScriptHandler(function(event, a, b, c)
        if event == "state" then
            note("state " .. a .. " " .. b)
            if a == "downloadStart" then
                setDownload(0, "download: 0 of " .. b .. " bytes")
            elseif a == "downloadDone" then
                setDownload(100, "download: done")
            elseif a == "uncompressStart" then
                setUnpack(0, "unpack: " .. b .. " entries")
            elseif a == "uncompressDone" then
                setUnpack(100, "unpack: done")
            end
        elseif event == "downloadProgress" then
            setDownload(a, string.format("download: %d%%, %d of %d bytes", a, c, b))
            note(string.format("downloadProgress %d%% (%d / %d)", a, c, b))
        elseif event == "uncompressProgress" then
            setUnpack(a, string.format("unpack: %d%%, %d of %d entries", a, c, b))
            note(string.format("uncompressProgress %d%% (%d / %d)", a, c, b))
        elseif event == "success" then
            busy = false
            download.setText("Again")
            download.setEnabled(true)
            note("success")
            listFiles(true)
        elseif event == "error" then
            busy = false
            download.setText("Retry")
            download.setEnabled(true)
            note("error " .. a .. " " .. b)
        end
    end)

    local function start()
        if busy or not url then
            return
        end
        busy = true
        download.setEnabled(false)
        events = {}
        note("download " .. url)
        setDownload(0, "download: asking for the length")
        setUnpack(0, "unpack: waiting")
        client:setUpZipDir(resRoot)
        local request = DownloadRequest:new()
        request:setUrl(url)
        request:setSavePath(resRoot .. kArchive)
        request:setTag("gallery")
        request:autorelease()
        client:downloadRes(request)
    end

    listFiles(false)
    local pressing = false
    return {
        touch = function(phase, x, yy)
            if phase == "began" then
                pressing = download.enabled and download.hit(x, yy)
                return pressing
            end
            if phase == "ended" and pressing and download.hit(x, yy) then
                start()
            end
            if phase == "ended" or phase == "cancelled" then
                pressing = false
            end
            return true
        end,
    }
end

return screen
