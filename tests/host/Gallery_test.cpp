// The demo game's script run by the host against a headless surface, the way the runner
// runs it: its scene draws, a return from the background and a restart show on screen.
#include "host/HostFixture.h"

#include "support/HeadlessGL.h"

#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using hosttest::HostWorld;
using testsupport::HeadlessGL;

namespace {

std::string galleryMain()
{
    std::ifstream in(std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery/main.lua");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isColor(const engine::Color4B& pixel, int r, int g, int b)
{
    return pixel.r == r && pixel.g == g && pixel.b == b;
}

// A 640 x 1136 surface gets the design size 640 x 1136: one pixel per point.
TEST(Gallery, DrawsTheCourtAndShowsRestartsAndReturns)
{
    HeadlessGL gl(640, 1136);
    REQUIRE_GL(gl);
    HostWorld world;
    const std::string script = galleryMain();
    ASSERT_FALSE(script.empty());
    world.writeGameFile("main.lua", script);
    world.launch(640.f, 1136.f);
    world.frames(2);

    EXPECT_TRUE(isColor(gl.pixel(600, 300), 40, 110, 60)); // the court
    EXPECT_TRUE(isColor(gl.pixel(35, 1091), 250, 210, 60)); // one start
    EXPECT_TRUE(isColor(gl.pixel(80, 1091), 40, 110, 60));
    EXPECT_TRUE(isColor(gl.pixel(35, 45), 40, 110, 60)); // no return yet

    world.host()->applicationDidEnterBackground();
    world.host()->applicationWillEnterForeground();
    world.frames(1);
    EXPECT_TRUE(isColor(gl.pixel(35, 45), 60, 140, 250));

    engine::NotificationCenter::getInstance()->postNotification("gameRestart", nullptr);
    world.frames(3);
    EXPECT_TRUE(isColor(gl.pixel(80, 1091), 250, 210, 60)); // a second start
    EXPECT_TRUE(isColor(gl.pixel(35, 45), 40, 110, 60)); // a fresh scene
    EXPECT_EQ(world.global("KV_GO_TO_BACKGROUND"), "function");
}

} // namespace
