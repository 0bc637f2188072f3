/*
 * Drives ApplicationHost through launch, backgrounding, restart and destruction, and judges it
 * from outside by Lua globals, captured log lines, files on disk and the engine singletons. A
 * typical test writes its game files into a HostWorld first and launches after, because the
 * resource version check and main.lua both run inside the launch. The restart tests then request a
 * restart and step frames, since a request only drops running actions at once and leaves the
 * teardown to a later frame. A global that reads "nil" after that is the evidence that a new Lua
 * state replaced the old one.
 */
#include "host/HostFixture.h"

#include "support/HeadlessGL.h"
#include "support/LogCapture.h"

#include "engine/actions/ActionManager.h"
#include "engine/actions/MoveTo.h"
#include "engine/platform/AudioEngine.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using hosttest::HostWorld;
using testsupport::HeadlessGL;
using testsupport::LogCapture;

namespace {

// A main.lua that counts its runs in its own state and records lifecycle calls.
const char* const kRecordingMain = R"(
STARTS = (STARTS or 0) + 1
CALLS = ""
-- Each call also records whether the frame loop was running when it came.
local function loop() return Director:getInstance():isAnimating() and "running" or "stopped" end
function KV_GO_TO_BACKGROUND() CALLS = CALLS .. "bg(" .. loop() .. ");" end
function KV_BACK_FROM_BACKGROUND() CALLS = CALLS .. "fg(" .. loop() .. ");" end
)";

// Binary mode keeps the bytes unchanged. A path that cannot be opened yields an empty string, so a
// failed lookup shows up as a mismatch with the expected content and not as an exception.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts lines equal to the whole text, not lines that contain it. The result of lines() is stored
// first so that begin and end belong to the same container.
int countLines(const LogCapture& log, const std::string& line)
{
    auto lines = log.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Names of every global of the state, to compare what two states offer.
std::set<std::string> globalNames(lua_State* L)
{
    std::set<std::string> names;
    // A nil key starts the traversal. Each lua_next takes the key off the stack and pushes the
    // next key and its value; at the end it pushes nothing, which leaves the stack as it was
    // found.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // The type is tested before the conversion because lua_tostring changes a number key in
        // place, and that would confuse the following lua_next.
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        // Removes the value only; the key has to stay on top for the next lua_next.
        lua_pop(L, 1);
    }
    return names;
}

// A screen size in pixels and the design height expected for it; the design width is 640 in every
// case.
struct ScreenCase {
    float width;
    float height;
    float designHeight;
};

// googletest finds this overload by argument lookup and prints the size in failure messages, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const ScreenCase& c, std::ostream* out)
{
    *out << c.width << "x" << c.height;
}

class DesignResolution : public testing::TestWithParam<ScreenCase> { };

TEST_P(DesignResolution, FollowsTheAspectRatioWithWidth640)
{
    const ScreenCase& screen = GetParam();
    HostWorld world;
    world.writeGameFile("main.lua", "");
    world.launch(screen.width, screen.height);
    engine::GLView* view = engine::GLView::getInstance();
    EXPECT_EQ(view->getDesignResolutionSize().width, 640.f);
    EXPECT_EQ(view->getDesignResolutionSize().height, screen.designHeight);
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::ShowAll);
    EXPECT_EQ(engine::Director::getInstance()->getOpenGLView(), view);
}

// The cases pin both limits. Ratio times 640 would give about 1137.8 for 1080 x 1920 and 1422 for
// 1440 x 3200, yet both stay at 1136; it would give about 853 for 768 x 1024 and 360 for the
// landscape screen, yet both stay at 960. At exactly 1.5 the product is 960 itself.
INSTANTIATE_TEST_SUITE_P(Screens, DesignResolution,
    testing::Values(ScreenCase { 640.f, 960.f, 960.f }, // exactly 1.5
        ScreenCase { 1080.f, 1920.f, 1136.f }, // 1.777...
        ScreenCase { 1920.f, 1080.f, 960.f }, // landscape
        ScreenCase { 768.f, 1024.f, 960.f }, // 1.333...
        ScreenCase { 1440.f, 3200.f, 1136.f })); // 2.222...

TEST(DesignResolutionBetween, KeepsTheFractionOfRatioTimes640)
{
    // 720 x 1200: ratio 1.666..., taken in single precision, product in double.
    const float ratio = 1200.f / 720.f;
    // The steps repeat the expected arithmetic exactly, since the comparison below allows no
    // tolerance: dividing in double or multiplying in single precision could differ in the last
    // bit.
    const float expected = static_cast<float>(static_cast<double>(ratio) * 640.0);
    const engine::Size design = ApplicationHost::designSizeForScreen(engine::Size(720.f, 1200.f));
    EXPECT_EQ(design.width, 640.f);
    EXPECT_EQ(design.height, expected);
    // 1200 / 720 * 640 is about 1066.67, roughly 0.33 away from the nearest whole number. The
    // check guards the test itself: with a whole product, a rounded height would pass unnoticed.
    EXPECT_GT(std::fabs(design.height - std::round(design.height)), 0.3f);
    // The limit 1.775 is compared in double: 1136 / 640 in single precision lies just
    // below it, so that screen takes the proportional branch (and lands on 1136).
    EXPECT_EQ(ApplicationHost::designSizeForScreen(engine::Size(640.f, 1136.f)).height,
        static_cast<float>(static_cast<double>(1136.f / 640.f) * 640.0));
}

TEST(Launch, SetsTheSearchPathsLogsTheFolderAndRunsMain)
{
    HostWorld world;
    world.writeGameFile("main.lua", "MAIN_RAN = 'yes'");
    LogCapture log;
    world.launch();
    EXPECT_TRUE(world.launched());

    // The folder name ends with its separator, so the subfolders below are formed by plain
    // concatenation.
    const std::string R = world.resFolder();
    EXPECT_TRUE(log.contains("RES PATH IS : " + R));
    // Order is part of the comparison. All entries under the writable folder come before the
    // packaged ones, which lets a downloaded file win over a packaged file of the same name.
    const std::vector<std::string> expected = { R, R + "lua", R + "image", R + "anim", R + "particle",
        R + "ccbi", R + "image/pve_building", R + "image/pve_main", R + "image/playericon", R + "image/font",
        R + "image/xuanren", R + "image/game_start", "lua", "video", "lua/luasocket", "image", "anim",
        "particle", "ccbi", "config", "config_appstore", "config_android", "image/pve_building",
        "image/pve_main", "image/playericon", "image/font", "image/xuanren", "image/game_start" };
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), expected);
    EXPECT_EQ(engine::GLView::getInstance()->getBorderImage(), "ios_background_default_di.jpg");
    EXPECT_FALSE(engine::Director::getInstance()->isDisplayStats());
    EXPECT_EQ(world.global("MAIN_RAN"), "yes");
    // Compares pointers: the engine registered globally must be the very one the host owns, not a
    // second instance.
    EXPECT_EQ(engine::ScriptEngineManager::instance().getScriptEngine(), world.host()->getScriptEngine());
}

TEST(Launch, RegistersTheNativeModulesBeforeMainRuns)
{
    HostWorld world;
    // The globals are computed while main.lua runs, not afterwards. A module registered too late
    // would raise an error at its first use here and leave the remaining globals nil.
    world.writeGameFile("main.lua", R"(
        ENCODED = urlEncoding("a b&c")
        HAS_SOCKET = type(socket.tcp)
        HAS_CJSON = require("cjson").encode({ 1 })
        HAS_NDK = type(NDKHelper.sendMessageToNative)
    )");
    world.launch();
    EXPECT_EQ(world.global("ENCODED"), "a+b%26c");
    EXPECT_EQ(world.global("HAS_SOCKET"), "function");
    EXPECT_EQ(world.global("HAS_CJSON"), "[1]");
    EXPECT_EQ(world.global("HAS_NDK"), "function");
}

TEST(Launch, ADownloadedFileShadowsThePackagedOne)
{
    HostWorld world;
    // Without a current version stored, the launch would reset the writable folder and delete both
    // downloaded files before they could shadow anything.
    world.markResourcesCurrent();
    world.writeGameFile("main.lua", "WHICH = 'packaged'");
    world.writeDownloadedFile("main.lua", "WHICH = 'downloaded'");
    world.writeGameFile("image/ball.png", "packaged");
    world.writeDownloadedFile("image/ball.png", "downloaded");
    world.writeGameFile("image/court.png", "packaged only");
    world.launch();

    EXPECT_EQ(world.global("WHICH"), "downloaded");
    auto* files = engine::FileUtils::getInstance();
    // The bare name has no folder, so it can only be resolved through the image entries of the
    // search paths.
    EXPECT_EQ(readFile(files->fullPathForFilename("ball.png")), "downloaded");
    EXPECT_EQ(readFile(files->fullPathForFilename("court.png")), "packaged only");
}

// With present false the key is never written and stored is ignored, which keeps a missing key
// apart from a key holding an empty value.
struct VersionCase {
    const char* name;
    bool present;
    const char* stored;
    bool resets;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResourceVersion : public testing::TestWithParam<VersionCase> { };

TEST_P(ResourceVersion, ResetsTheWritableFolderUnlessItIsCurrent)
{
    const VersionCase& c = GetParam();
    HostWorld world;
    world.writeGameFile("main.lua", "");
    // Serves as the witness: whether this file survives the launch tells whether the folder was
    // reset.
    world.writeDownloadedFile("image/old.png", "stale");
    if (c.present) {
        engine::UserDefault::getInstance()->setStringForKey("ORI_RES_VER_STOREKEY", c.stored);
        engine::UserDefault::getInstance()->flush();
    }
    // The capture encloses the launch alone, so the exact comparison below sees no other output.
    testing::internal::CaptureStdout();
    world.launch();
    const std::string printed = testing::internal::GetCapturedStdout();

    const fs::path resFolder = world.writableDir() / "gameRes";
    EXPECT_TRUE(fs::is_directory(resFolder));
    EXPECT_EQ(fs::exists(resFolder / "image" / "old.png"), !c.resets);
    // A reset prints the file by its bare name after four spaces, with no line for the image
    // folder around it. A current version prints nothing.
    EXPECT_EQ(printed, c.resets ? "    old.png\n" : "");
    // The version is stored and reaches the disk.
    engine::UserDefault::purge();
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01");
}

// An absent key and an empty value both count as outdated, just like a different version. The
// lambda supplies the test name suffixes, so the case names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stored, ResourceVersion,
    testing::Values(VersionCase { "absent", false, "", true }, VersionCase { "empty", true, "", true },
        VersionCase { "other", true, "m0.9.99", true }, VersionCase { "equal", true, "m1.0.01", false }),
    [](const testing::TestParamInfo<VersionCase>& testCase) { return std::string(testCase.param.name); });

// When the folder cannot be reset, the old version's files must not be taken for the
// new version's: the key stays unset and the next start tries again.
TEST(ResourceVersionFailedReset, LeavesTheVersionUnsetAndRetries)
{
    HostWorld world;
    world.writeGameFile("main.lua", "");
    // A regular file under the folder's name makes the reset fail. The temporary stream closes at
    // the end of the statement, so the file is complete before the launch.
    std::ofstream(world.writableDir() / "gameRes") << "a file where the folder belongs";
    LogCapture log;
    world.launch();
    EXPECT_TRUE(log.contains("cannot reset " + world.resFolder() + ", trying again on the next start"));
    engine::UserDefault::purge();
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("ORI_RES_VER_STOREKEY"), "");

    // Once the obstacle is gone the reset goes through.
    fs::remove(world.writableDir() / "gameRes");
    // Calls the check directly in place of a second start; it must succeed on the same host
    // without any other launch step.
    world.host()->checkResVersion();
    EXPECT_TRUE(fs::is_directory(world.writableDir() / "gameRes"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01");
}

// A stray byte in the store must not cost the player's downloads: the backup gives the
// version back, and when nothing can be read the downloads are kept as current.
TEST(ResourceVersionDamagedStore, KeepsTheDownloads)
{
    // Each round has its own HostWorld, so the damaged store of the first cannot reach the second.
    for (bool withBackup : { true, false }) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        HostWorld world;
        world.writeGameFile("main.lua", "");
        world.writeDownloadedFile("image/update.png", "downloaded");
        world.markResourcesCurrent();
        // This extra write and flush, made after the version was stored, is the only difference
        // between the two rounds.
        if (withBackup) {
            engine::UserDefault::getInstance()->setIntegerForKey("realFileSizeBackup", 7);
            engine::UserDefault::getInstance()->flush();
        }
        // Drops the instance in memory before the file is damaged, so that the launch has to read
        // the damaged file and cannot go on with values already loaded.
        engine::UserDefault::purge();
        const std::string store = engine::UserDefault::getStorePath();
        std::string text = readFile(store);
        text.insert(text.size() / 2, 1, '\x7f'); // one stray byte
        std::ofstream(store, std::ios::binary | std::ios::trunc) << text;

        LogCapture log;
        world.launch();
        EXPECT_TRUE(fs::exists(world.writableDir() / "gameRes" / "image" / "update.png"));
        // Only the round without a backup may report an unknown version; with one, the version is
        // recovered and nothing needs to be logged.
        EXPECT_EQ(log.contains("resource version unknown (unreadable store), keeping gameRes/"), !withBackup);
        engine::UserDefault::purge();
        // Holds in both rounds: where the version could not be recovered, the launch stores the
        // current one again, so the next start finds a readable store.
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01");
    }
}

TEST(ResourceVersionFirstStart, CreatesTheFolderWhenNothingIsThere)
{
    HostWorld world;
    world.writeGameFile("main.lua", "");
    world.launch();
    EXPECT_TRUE(fs::is_directory(world.writableDir() / "gameRes"));
    EXPECT_TRUE(fs::is_empty(world.writableDir() / "gameRes"));
}

// The script records isAnimating at the moment of each call, so the expected text proves the order
// of loop change and callback, which checking the director afterwards could not.
TEST(Lifecycle, BackgroundAndForegroundStopTheLoopAndCallTheScripts)
{
    HostWorld world;
    world.writeGameFile("main.lua", kRecordingMain);
    world.launch();
    auto* director = engine::Director::getInstance();

    world.host()->applicationDidEnterBackground();
    EXPECT_FALSE(director->isAnimating());
    // The loop is stopped before the script hears of it, and running again before the
    // script hears of the return.
    EXPECT_EQ(world.global("CALLS"), "bg(stopped);");
    world.host()->applicationWillEnterForeground();
    EXPECT_TRUE(director->isAnimating());
    EXPECT_EQ(world.global("CALLS"), "bg(stopped);fg(running);");
}

// With an empty main.lua neither callback exists. The failed call must leave a trace in the log
// but must not prevent the loop from stopping or starting.
TEST(Lifecycle, MissingScriptFunctionsAreLoggedAndTheLoopStillStops)
{
    HostWorld world;
    world.writeGameFile("main.lua", "");
    world.launch();
    LogCapture log;
    world.host()->applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    EXPECT_TRUE(log.containsSubstring("KV_GO_TO_BACKGROUND"));
    world.host()->applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    EXPECT_TRUE(log.containsSubstring("KV_BACK_FROM_BACKGROUND"));
}

TEST(Lifecycle, WithoutAScriptEngineOnlyTheLoopChanges)
{
    // The world is never launched; the test uses a host of its own that has not been launched
    // either and so has no script engine. Unlike a missing Lua function, this case must log
    // nothing.
    HostWorld world;
    ApplicationHost host;
    LogCapture log;
    host.applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    host.applicationWillEnterForeground();
    EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
    EXPECT_TRUE(log.lines().empty());
}

// Holds one way for main.lua to fail and a piece of text that must then appear in the log.
struct BrokenMainCase {
    const char* name;
    const char* content; // null: no main.lua at all
    const char* logged;
};

void PrintTo(const BrokenMainCase& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenMain : public testing::TestWithParam<BrokenMainCase> { };

TEST_P(BrokenMain, IsLoggedAndTheHostKeepsRunning)
{
    const BrokenMainCase& c = GetParam();
    HostWorld world;
    if (c.content)
        world.writeGameFile("main.lua", c.content);
    LogCapture log;
    world.launch();
    EXPECT_TRUE(world.launched());
    EXPECT_TRUE(log.containsSubstring(c.logged)) << c.name;
    ASSERT_NE(world.host()->getScriptEngine(), nullptr);
    // The state is usable and the host still restarts on request.
    EXPECT_TRUE(world.runLua("ALIVE = 1"));
    engine::NotificationCenter::getInstance()->postNotification("gameRestart", nullptr);
    world.frames(2);
    EXPECT_EQ(countLines(log, "release resource ----------"), 1);
    // The restart runs the same broken main.lua again. The global is gone, so the state was
    // replaced, and the next line shows that the new state accepts code despite the second
    // failure.
    EXPECT_EQ(world.global("ALIVE"), "nil");
    EXPECT_TRUE(world.runLua("ALIVE = 2"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenMain,
    testing::Values(BrokenMainCase { "missing", nullptr, "main.lua" },
        BrokenMainCase { "syntax", "this is not lua", "[LUA ERROR]" },
        BrokenMainCase { "raises", "error('main failed on purpose')", "main failed on purpose" }),
    [](const testing::TestParamInfo<BrokenMainCase>& testCase) { return std::string(testCase.param.name); });

TEST(Restart, WaitsForTheNextFrameAndDropsActionsAtOnce)
{
    HostWorld world;
    world.writeGameFile("main.lua", kRecordingMain);
    world.launch();
    // Kept only to compare pointers after the request; the engine it points to is not used again
    // once the restart has run.
    engine::LuaEngine* before = world.host()->getScriptEngine();
    ASSERT_TRUE(world.runLua("LEFTOVER = 'old'"));

    engine::Node* node = engine::Node::create();
    // The extra reference keeps the node valid across the frames below and is given back at the
    // end of the test.
    node->retain();
    // Five seconds is far longer than the test needs, and no frame runs before the count is read,
    // so a count of 0 can only come from the request.
    node->runAction(engine::MoveTo::create(5.f, engine::Point(100.f, 100.f)));
    auto* actions = engine::Director::getInstance()->getActionManager();
    ASSERT_EQ(actions->numberOfRunningActionsInTarget(node), 1u);

    LogCapture log;
    engine::NotificationCenter::getInstance()->postNotification("gameRestart", nullptr);
    // A second request before the frame still restarts once.
    engine::NotificationCenter::getInstance()->postNotification("gameRestart", nullptr);
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(node), 0u);
    // Nothing else is torn down yet: the posting script's state is intact.
    EXPECT_EQ(world.host()->getScriptEngine(), before);
    EXPECT_EQ(world.global("LEFTOVER"), "old");
    EXPECT_FALSE(log.contains("release resource ----------"));

    // One frame is enough for the restart; the others give a wrongly queued second request the
    // chance to show up as a second log line.
    world.frames(3);
    EXPECT_EQ(countLines(log, "release resource ----------"), 1);
    EXPECT_EQ(world.global("LEFTOVER"), "nil");
    // main.lua increments any value it finds, so 2 would mean that it ran twice in one state or
    // that the old state was kept.
    EXPECT_EQ(world.global("STARTS"), "1");
    node->release();
}

TEST(Restart, TheFreshStateHasEveryModuleAndNothingOfTheOld)
{
    HostWorld world;
    world.writeGameFile("main.lua", kRecordingMain);
    world.launch();
    // Taken before the leftovers are created, so the comparison after the restart catches both a
    // missing module and a surviving global.
    const std::set<std::string> first = globalNames(world.lua());
    ASSERT_TRUE(world.runLua("LEFTOVER = {} package.loaded.leftover = true cjson_mod = require('cjson')"));

    engine::NotificationCenter::getInstance()->postNotification("gameRestart", nullptr);
    world.frames(1);

    EXPECT_EQ(globalNames(world.lua()), first);
    EXPECT_EQ(world.global("LEFTOVER"), "nil");
    // Looks into package.loaded because entries there are not globals and the set comparison
    // cannot see them. cjson is nil too: it is not loaded until a script requires it, as the next
    // step does.
    ASSERT_TRUE(
        world.runLua("RESULT = tostring(package.loaded.leftover) .. ' ' .. tostring(package.loaded.cjson)"));
    EXPECT_EQ(world.global("RESULT"), "nil nil");
    ASSERT_TRUE(world.runLua("RESULT = urlDecoding('a+b%26c') .. require('cjson').encode({ 2 })"));
    EXPECT_EQ(world.global("RESULT"), "a b&c[2]");
}

TEST(Restart, ScriptsCanAskForItAndItRepeats)
{
    HostWorld world;
    world.writeGameFile("main.lua", kRecordingMain);
    world.launch();
    LogCapture log;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(world.runLua("LEFTOVER = " + std::to_string(round)));
        // Calls the handler directly instead of posting the notification; both ways must defer the
        // teardown to a frame.
        world.host()->gameRestart(nullptr);
        world.frames(2);
        EXPECT_EQ(world.global("LEFTOVER"), "nil");
        EXPECT_EQ(world.global("STARTS"), "1");
    }
    EXPECT_EQ(countLines(log, "release resource ----------"), 3);
}

// The request comes from inside a script call; that call must finish in its own state,
// and the teardown follows on a later frame.
TEST(Restart, AScriptPostingTheRequestFinishesItsCallFirst)
{
    HostWorld world;
    // An interval of 0 runs the function on every frame, so it removes its own entry first and
    // posts only once. AFTER_POST is set after the post returns: a teardown inside the post would
    // close the state under the running function.
    world.writeGameFile("main.lua", R"(
        STARTS = (STARTS or 0) + 1
        local scheduler = Director:getInstance():getScheduler()
        ENTRY = scheduler:scheduleScriptFunc(function(dt)
            scheduler:unscheduleScriptEntry(ENTRY)
            NotificationCenter:getInstance():postNotification("gameRestart")
            AFTER_POST = "still running"
        end, 0, false)
    )");
    world.launch();
    LogCapture log;
    world.frames(1); // the script function posts
    EXPECT_EQ(world.global("AFTER_POST"), "still running");
    EXPECT_FALSE(log.contains("release resource ----------"));
    world.frames(1); // the host restarts
    EXPECT_EQ(countLines(log, "release resource ----------"), 1);
    EXPECT_EQ(world.global("AFTER_POST"), "nil");
    EXPECT_EQ(world.global("STARTS"), "1");
}

// Listeners refer to functions of the old Lua state. If one survived the restart, a late message
// from the Java side would call into a state that no longer exists.
TEST(Restart, ReleasesTheJavaBridgeListeners)
{
    HostWorld world;
    world.writeGameFile("main.lua", "");
    world.launch();
    ASSERT_TRUE(world.runLua("function onPay(p) PAID = p end NDKHelper:listenNativeMessage('onPay')"));
    // The true result shows that the listener was in place before the restart, which gives the
    // false result at the end its meaning.
    ASSERT_TRUE(NDKHelper::deliverNativeMessage("onPay", "ok"));
    EXPECT_EQ(world.global("PAID"), "ok");

    world.host()->gameRestart(nullptr);
    world.frames(1);
    EXPECT_EQ(NDKHelper::listenerCount(), 0u);
    EXPECT_FALSE(NDKHelper::deliverNativeMessage("onPay", "late"));
}

// Files downloaded while the game runs are found after a restart: the cache of resolved
// paths is dropped, and so are textures nothing uses any more.
TEST(Restart, PurgesResolvedPathsAndUnusedTextures)
{
    // Declared before the world and therefore destroyed after it, so the GL context outlives the
    // engine objects that hold textures.
    HeadlessGL gl(64, 96);
    REQUIRE_GL(gl);
    HostWorld world;
    world.markResourcesCurrent();
    world.writeGameFile("main.lua", "");
    fs::create_directories(world.gameDir() / "image");
    ASSERT_TRUE(testsupport::writeSolidPng(
        (world.gameDir() / "image" / "unused.png").string(), 2, 2, engine::Color4B { 1, 2, 3, 255 }));
    ASSERT_TRUE(testsupport::writeSolidPng(
        (world.gameDir() / "image" / "kept.png").string(), 2, 2, engine::Color4B { 4, 5, 6, 255 }));
    world.writeGameFile("image/ball.png", "packaged");
    world.launch(64.f, 96.f);

    auto& textures = engine::TextureCache::getInstance();
    ASSERT_NE(textures.addImage("unused.png"), nullptr);
    engine::Texture2D* kept = textures.addImage("kept.png");
    ASSERT_NE(kept, nullptr);
    // This reference is the only difference between the two textures: unused.png is held by the
    // cache alone and may be purged, kept.png is in use and must stay.
    kept->retain();
    auto* files = engine::FileUtils::getInstance();
    EXPECT_EQ(readFile(files->fullPathForFilename("ball.png")), "packaged");
    world.writeDownloadedFile("image/ball.png", "downloaded");
    // The downloaded file already exists, but the path resolved earlier is still returned. This
    // shows that the change seen later comes from the restart and not from the new file alone.
    EXPECT_EQ(readFile(files->fullPathForFilename("ball.png")), "packaged");

    world.host()->gameRestart(nullptr);
    world.frames(1);
    EXPECT_EQ(readFile(files->fullPathForFilename("ball.png")), "downloaded");
    EXPECT_EQ(textures.textureForKey("unused.png"), nullptr);
    // The same pointer means the texture stayed in the cache and was not loaded a second time.
    EXPECT_EQ(textures.textureForKey("kept.png"), kept);
    kept->release();
}

TEST(Restart, KeepsTheLaunchSettings)
{
    HostWorld world;
    world.writeGameFile("main.lua", "");
    world.launch(1080.f, 1920.f);
    // auto without a reference makes a copy, so the list cannot change along with the engine's
    // own. The comparison later also catches paths appended twice.
    const auto paths = engine::FileUtils::getInstance()->getSearchPaths();
    // Written after the launch because no version was stored before it, so the launch's own reset
    // would have removed the file.
    world.writeDownloadedFile("image/new.png", "downloaded after launch");

    world.host()->gameRestart(nullptr);
    world.frames(1);
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), paths);
    EXPECT_EQ(engine::GLView::getInstance()->getDesignResolutionSize().height, 1136.f);
    // No second resource-version reset.
    EXPECT_TRUE(fs::exists(world.writableDir() / "gameRes" / "image" / "new.png"));
}

TEST(Destruction, EndsTheAudioEngine)
{
    HostWorld world;
    // Created with new so that the destructor runs at a chosen point, while the world is still
    // alive and the audio engine can be asked again.
    auto* host = new ApplicationHost();
    // Any value other than the default of 1 would do; it marks the old audio engine so that a
    // surviving one is recognised.
    engine::AudioEngine::getInstance()->setBackgroundMusicVolume(0.25f);
    delete host;
    // Every sound resource went with the old audio engine; a new one starts from defaults.
    EXPECT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 1.f);
}

TEST(RemoteNotification, LogsTheMessageOnly)
{
    HostWorld world;
    ApplicationHost host;
    LogCapture log;
    host.handleRemoteNotification("{\"aps\":{}}", "match starts soon");
    // Comparing the whole list proves that exactly one line is written and that the JSON payload
    // does not reach the log.
    EXPECT_EQ(log.lines(), std::vector<std::string> { "message is match starts soon" });
}

} // namespace
