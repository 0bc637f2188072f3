/*
 * Checks courtside_native_init, which starts the game on its first call and only rebuilds GL state
 * on a later one. Each test writes main.lua into a HostWorld before the first call, since that
 * call runs it, and then has the world adopt the host that was created. Script globals show
 * whether the game launched or was kept, and pixels read back from a headless context show whether
 * drawing and textures survived a second call.
 */
#include "host/HostFixture.h"
#include "host/NativeInit.h"

#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include "engine/draw/DrawPrimitives.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

using hosttest::HostWorld;
using testsupport::HeadlessGL;
using testsupport::LogCapture;

#ifdef COURTSIDE_HAVE_JNI
// The JNI entry as the Java renderer calls it; the environment and the renderer object
// are not used by it.
extern "C" void Java_org_courtside_lib_CourtsideRenderer_nativeInit(
    void* env, void* renderer, int width, int height);
#endif

namespace {

// Counts the posts of a notification.
class PostCounter : public engine::Ref {
public:
    // Registers for posts under the given name; the null last argument is the observer's object,
    // not the object that a post carries.
    explicit PostCounter(const char* name)
    {
        engine::NotificationCenter::getInstance()->addObserver(
            this, callfuncO_selector(PostCounter::onPost), name, nullptr);
    }
    void onPost(engine::Ref* object)
    {
        ++count;
        lastObject = object;
    }
    int count = 0;
    // Starts as a non-null marker that is only compared, never dereferenced. A null found here
    // later must therefore have come from a post.
    engine::Ref* lastObject = reinterpret_cast<engine::Ref*>(1);
};

TEST(NativeInit, TheFirstCallSetsTheFrameCreatesTheHostAndLaunches)
{
    HostWorld world;
    world.writeGameFile("main.lua", "LAUNCHED = 'yes'");
    // With no application in place, the call below takes the first-start path; a leftover one
    // would make this a test of the reload.
    ASSERT_EQ(engine::Application::getInstance(), nullptr);
    courtside_native_init(1080, 1920);
    ApplicationHost* host = world.adoptHost();
    ASSERT_NE(host, nullptr);
    engine::GLView* view = engine::GLView::getInstance();
    EXPECT_EQ(view->getFrameSize().width, 1080.f);
    EXPECT_EQ(view->getFrameSize().height, 1920.f);
    // The design height stays apart from the frame height: 1136 against the 1920 passed in.
    EXPECT_EQ(view->getDesignResolutionSize().height, 1136.f);
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView(), view);
    EXPECT_EQ(world.global("LAUNCHED"), "yes");
}

// A second call means a recreated GL context: GL state is rebuilt, the scripts and the
// host stay, and the game hears "event_come_to_foreground".
TEST(NativeInit, ALaterCallReloadsGLStateAndKeepsTheGame)
{
    // Declared before the world so that it is destroyed after it, which keeps the GL context in
    // place while the world is taken down.
    HeadlessGL gl(64, 96);
    REQUIRE_GL(gl);
    HostWorld world;
    world.writeGameFile("main.lua", "");
    courtside_native_init(64, 96);
    ApplicationHost* host = world.adoptHost();
    ASSERT_NE(host, nullptr);
    // Set from outside main.lua, so running that script again in a fresh state could not bring the
    // value back.
    ASSERT_TRUE(world.runLua("KEPT = 'still here'"));
    engine::LuaEngine* scripts = host->getScriptEngine();

    auto* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B { 200, 30, 40, 255 }));
    engine::Director::getInstance()->runWithScene(scene);
    world.frames(1);
    // The point (32, 48) is the middle of the 64 by 96 surface. Checking it before the reload
    // shows that the scene was drawn in the first place.
    ASSERT_EQ(gl.pixel(32, 48).r, 200);

    // Created after the first call, so the count of 1 below belongs to the second call alone.
    PostCounter counter("event_come_to_foreground");
    // A colour unlike the default in green and alpha. Red is already at full, so only the other
    // two can show the return to 1.
    engine::draw::setDrawColor4B(255, 0, 0, 128);
    LogCapture log;
    courtside_native_init(64, 96);
    // The primitive-drawing state is back to its defaults.
    const engine::Color4F drawColor = engine::draw::getDrawColor();
    EXPECT_EQ(drawColor.g, 1.f);
    EXPECT_EQ(drawColor.a, 1.f);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.lastObject, nullptr);
    EXPECT_EQ(engine::Application::getInstance(), host);
    EXPECT_EQ(host->getScriptEngine(), scripts);
    EXPECT_EQ(world.global("KEPT"), "still here");
    EXPECT_FALSE(log.containsSubstring("RES PATH IS"));

    // The rebuilt programs and state still draw the scene.
    world.frames(1);
    // Read after a new frame, so these values come from drawing done after the reload.
    const engine::Color4B pixel = gl.pixel(32, 48);
    EXPECT_EQ(pixel.r, 200);
    EXPECT_EQ(pixel.g, 30);
    EXPECT_EQ(pixel.b, 40);
}

TEST(NativeInit, TexturesSurviveTheReload)
{
    HeadlessGL gl(32, 48);
    REQUIRE_GL(gl);
    HostWorld world;
    world.writeGameFile("main.lua", "");
    // The file lies in the image folder, yet addImage below finds it by its bare name.
    std::filesystem::create_directories(world.gameDir() / "image");
    ASSERT_TRUE(testsupport::writeSolidPng(
        (world.gameDir() / "image" / "dot.png").string(), 4, 4, engine::Color4B { 10, 20, 30, 255 }));
    courtside_native_init(32, 48);
    world.adoptHost();
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage("dot.png");
    ASSERT_NE(texture, nullptr);

    courtside_native_init(32, 48);
    // The same pointer must come back: objects that already hold the texture stay valid over the
    // reload.
    EXPECT_EQ(engine::TextureCache::getInstance().addImage("dot.png"), texture);
    // The GL name is asked for again after the reload and not remembered from before, as the
    // texture may have been given a new one.
    EXPECT_EQ(glIsTexture(texture->getName()), GL_TRUE);
    const auto pixels = testsupport::readTexture(texture->getName(), 4, 4);
    // 4 by 4 pixels with 4 bytes each make 64; the first three bytes are the red, green and blue
    // of the first pixel.
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[0], 10);
    EXPECT_EQ(pixels[1], 20);
    EXPECT_EQ(pixels[2], 30);
}

#ifdef COURTSIDE_HAVE_JNI
// The width and the script's global together show that the entry passes its size on and launches
// main.lua, as the direct call does.
TEST(NativeInit, TheJniEntryLeadsToTheSameStart)
{
    HostWorld world;
    world.writeGameFile("main.lua", "FROM_JAVA = 1");
    Java_org_courtside_lib_CourtsideRenderer_nativeInit(nullptr, nullptr, 720, 1200);
    ASSERT_NE(world.adoptHost(), nullptr);
    EXPECT_EQ(engine::GLView::getInstance()->getFrameSize().width, 720.f);
    EXPECT_EQ(world.global("FROM_JAVA"), "1");
}
#endif

} // namespace
