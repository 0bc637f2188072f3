-- LÖVE's window for every probe: the phone-sized surface Courtside's runner uses, no
-- vsync, no multisampling, no modules the probes do not use.
function love.conf(t)
    t.window.title = "peer probe"
    t.window.width = 720
    t.window.height = 1280
    t.window.vsync = 0
    t.window.msaa = 0
    t.window.highdpi = false
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.video = false
    t.accelerometerjoystick = false
end
