// A restart with an animation on screen: the purge of unused sprite frames at the restart
// must not take the frames of a sheet the animation cache still holds, or the animation
// made again on the new screen draws without them.
#include "host/HostFixture.h"

#include "support/HeadlessGL.h"

#include "engine/sprite/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <filesystem>

using hosttest::HostWorld;
using testsupport::HeadlessGL;

namespace {

namespace fs = std::filesystem;

// The hoop animation alone on black, counting its frames from each start.
const char* kMain = R"(
local director = Director:getInstance()
local scene = Scene:create()
scene:addChild(LayerColor:create(Color4B(0, 0, 0, 255), 640, 960))
local node = vuRoriNode:create("assets/hoop.vur", 7, "assets/hoop.plist")
node:setPosition(Point(320, 400))
scene:addChild(node)
node:playSection("dribble")
FRAMES = 0
director:getScheduler():scheduleScriptFunc(function() FRAMES = FRAMES + 1 end, 0, false)
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
)";

TEST(AnimationRestart, TheSameScreenDrawsTheSamePixelsAfterARestart)
{
    HeadlessGL gl(640, 960);
    REQUIRE_GL(gl);
    HostWorld world;
    world.writeGameFile("main.lua", kMain);
    fs::copy(fs::path(COURTSIDE_SOURCE_DIR) / "examples/gallery/assets", world.gameDir() / "assets",
        fs::copy_options::recursive);
    world.launch(640.f, 960.f);

    // Frames 1 to 40 of the first start, then a restart while the animation plays.
    std::vector<engine::CapturedFrame> first;
    for (int i = 0; i < 40; ++i) {
        world.frames(1);
        first.push_back(gl.read());
    }
    ASSERT_GT(gl.countInk(0, 0, 640, 960), 1000); // the hoop is there
    const std::string startedAt = world.global("FRAMES");
    engine::NotificationCenter::getInstance()->postNotification("gameRestart", nullptr);
    // The restart runs main.lua again in a new state: FRAMES starts over.
    auto restarted = [&] {
        const std::string frames = world.global("FRAMES");
        return frames != "nil" && std::stoi(frames) < std::stoi(startedAt);
    };
    for (int i = 0; i < 10 && !restarted(); ++i)
        world.frames(1);
    ASSERT_TRUE(restarted());

    // The new screen is drawn by frames of the same sheet: the same frame count since
    // its start gives the same pixels.
    const int offset = std::stoi(world.global("FRAMES"));
    for (int i = offset; i < 40; ++i) {
        world.frames(1);
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        ASSERT_EQ(world.global("FRAMES"), std::to_string(i + 1));
        const engine::CapturedFrame now = gl.read();
        ASSERT_EQ(now.pixels.size(), first[static_cast<std::size_t>(i)].pixels.size());
        std::size_t differing = 0;
        for (std::size_t p = 0; p < now.pixels.size(); p += 4)
            differing += now.pixels[p] != first[static_cast<std::size_t>(i)].pixels[p]
                || now.pixels[p + 1] != first[static_cast<std::size_t>(i)].pixels[p + 1]
                || now.pixels[p + 2] != first[static_cast<std::size_t>(i)].pixels[p + 2];
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace

namespace {

// The same purge from a script while an animation plays: every frame of the sheet stays
// for the nodes made from it later.
TEST(AnimationRestart, AScriptPurgeOfUnusedFramesKeepsTheSheet)
{
    HeadlessGL gl(640, 960);
    REQUIRE_GL(gl);
    HostWorld world;
    world.writeGameFile("main.lua", kMain);
    fs::copy(fs::path(COURTSIDE_SOURCE_DIR) / "examples/gallery/assets", world.gameDir() / "assets",
        fs::copy_options::recursive);
    world.launch(640.f, 960.f);
    world.frames(5);
    const unsigned frames = engine::SpriteFrameCache::getInstance().count();
    ASSERT_GT(frames, 1u);
    ASSERT_TRUE(world.runLua("SpriteFrameCache:getInstance():removeUnusedSpriteFrames()"));
    EXPECT_EQ(engine::SpriteFrameCache::getInstance().count(), frames);
}

} // namespace
