-- The gallery: the demo game for the desktop runner. For now it only shows that the
-- script engine starts and that the lifecycle reaches the scripts; the widget and
-- animation gallery will grow here.

print("gallery: main.lua started")

-- Called by the host when the application goes to the background and comes back.
function KV_GO_TO_BACKGROUND()
    print("gallery: to the background")
end

function KV_BACK_FROM_BACKGROUND()
    print("gallery: back from the background")
end
