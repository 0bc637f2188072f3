-- Writes the user-defaults store over and over, each write a value n and a payload
-- that depends on it, so a reader can tell a whole write from a torn one. Each start
-- goes on from the value it finds.
local store = UserDefault:getInstance()
local first = store:getIntegerForKey("n") + 1
for i = first, first + 150 do
    store:setIntegerForKey("n", i)
    store:setStringForKey("payload", string.rep(tostring(i) .. ";", 40 + i % 60))
    store:flush()
end
