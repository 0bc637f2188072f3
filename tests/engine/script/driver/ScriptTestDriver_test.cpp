/*
 * Feeds small Lua scripts to the script test driver and checks the totals it returns, the report
 * it prints and what its test helpers do to the scene. The fixture puts the scripts in a temporary
 * folder, captures standard output around the run and hands back the summary through a reference
 * and the printed text as the result. Tests that read pixels create a headless GL surface before
 * the driver runs. The last test runs the project's own rendering scripts instead, with the shared
 * writable path redirected for the length of the run.
 */
#include "engine/script/driver/ScriptTestDriver.h"

#include "engine/platform/FileUtils.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <fstream>
#include <string>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

class ScriptTestDriverTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& source)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the folder is run. Opening truncates, so writing a name a second time
        // replaces that script.
        std::ofstream(m_dir.file(name)) << source;
    }
    // Runs the folder and returns what it printed.
    std::string runFolder(engine::ScriptTestSummary& summary, const std::string& filter = {})
    {
        ::testing::internal::CaptureStdout();
        summary = engine::ScriptTestDriver::runFolder(m_dir.path(), filter);
        return ::testing::internal::GetCapturedStdout();
    }

    TempFolder m_dir;
    testsupport::LogCapture m_log; // keeps expected script errors off standard error
};

// The host's modules reach each test's fresh state only through the installed opener;
// without one (the engine alone) scripts see the engine's classes and nothing more.
TEST_F(ScriptTestDriverTest, OpensTheInstalledHostModulesInEveryFreshState)
{
    // The first script overwrites the global and the second still expects 'open'. Both pass only
    // if the opener runs again on a new state for each script.
    write("a_host.lua", "test.equal(hostModule, 'open')\nhostModule = 'changed'");
    write("b_host.lua", "test.equal(hostModule, 'open')\ntest.truthy(Node ~= nil)");
    // Setting the global pops the pushed string, so the opener leaves the Lua stack as it found
    // it.
    engine::ScriptTestDriver::setModuleOpener([](lua_State* L) {
        lua_pushstring(L, "open");
        lua_setglobal(L, "hostModule");
    });
    engine::ScriptTestSummary installed;
    std::string out = runFolder(installed);
    // The opener is static and would outlast this test. It is taken out here both for the second
    // half and for the tests that follow.
    engine::ScriptTestDriver::setModuleOpener(nullptr);
    EXPECT_EQ(installed.passed, 2) << out;
    EXPECT_EQ(installed.failed, 0) << out;

    write("a_host.lua", "test.equal(hostModule, nil)\ntest.truthy(Node ~= nil)");
    write("b_host.lua", "test.equal(hostModule, nil)");
    engine::ScriptTestSummary fallback;
    out = runFolder(fallback);
    EXPECT_EQ(fallback.passed, 2) << out;
    EXPECT_EQ(fallback.failed, 0) << out;
}

TEST_F(ScriptTestDriverTest, CountsScriptsAndCasesAndClosesWithTheTotals)
{
    write("a_pass.lua", "test.equal(1 + 1, 2)");
    write("b_fail.lua", "test.equal('left', 'right', 'names')");
    write("c_cases.lua",
        "test.case('one', function() test.truthy(true) end)\n"
        "test.case('two', function() test.fail('broken') end)\n"
        "test.case('three', function() test.near(0.5, 0.52, 0.05) end)");
    write("d_syntax.lua", "this is not lua");
    write("e_error.lua", "local t = nil\nlocal x = t.field");
    write("ignored.txt", "test.fail()");
    engine::ScriptTestSummary summary;
    std::string out = runFolder(summary);
    EXPECT_EQ(summary.passed, 3);
    EXPECT_EQ(summary.failed, 4);
    EXPECT_NE(out.find("PASS a_pass.lua\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL b_fail.lua: " + m_dir.str()), std::string::npos) << out;
    EXPECT_NE(out.find("b_fail.lua:1: names: expected \"right\", got \"left\""), std::string::npos) << out;
    EXPECT_NE(out.find("PASS c_cases.lua:one\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL c_cases.lua:two: "), std::string::npos) << out;
    EXPECT_NE(out.find("PASS c_cases.lua:three\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL d_syntax.lua: "), std::string::npos) << out;
    EXPECT_NE(out.find("e_error.lua:2: attempt to index local 't' (a nil value)"), std::string::npos) << out;
    // Compares the tail of the output, so nothing may be printed after the totals.
    EXPECT_EQ(out.substr(out.size() - std::string("3 passed, 4 failed\n").size()), "3 passed, 4 failed\n");
}

TEST_F(ScriptTestDriverTest, EachScriptStartsFromAFreshStateAndScene)
{
    // Leaves both a global and a child node behind. The second script fails if either the Lua
    // state or the scene is shared between scripts.
    write("a.lua", "leaked = 1 test.scene:addChild(Node:create())");
    write("b.lua", "test.equal(leaked, nil) test.equal(test.scene:getChildrenCount(), 0)");
    engine::ScriptTestSummary summary;
    std::string out = runFolder(summary);
    EXPECT_EQ(summary.failed, 0) << out;
    EXPECT_EQ(summary.passed, 2);
}

TEST_F(ScriptTestDriverTest, FramesAdvanceTheSceneAndTouchesReachLayers)
{
    // The move lasts 0.5 seconds and 30 frames must complete it, which takes a step of 1/60 second
    // per frame. The touch handler returns true so that the layer goes on to receive the moved and
    // ended phases.
    write("touch.lua", R"lua(
local seen = {}
local layer = Layer:create()
test.scene:addChild(layer)
layer:registerScriptTouchHandler(function(phase, x, y)
    seen[#seen + 1] = phase .. '@' .. x .. ',' .. y
    return true
end)
local node = Node:create()
test.scene:addChild(node)
node:runAction(MoveBy:create(0.5, Point(60, 0)))
test.frames(30)
test.near(node:getPositionX(), 60, 0.01, 'moved after half a second')
test.touchBegan(10, 20)
test.touchMoved(12, 24)
test.touchEnded(13, 26)
test.equal(table.concat(seen, ' '), 'began@10,20 moved@12,24 ended@13,26')
)lua");
    // The loop has no end of its own, so the run returns only because the driver stops it: 36
    // rounds of 1000 frames make up the limit of 36000.
    write("stuck.lua", "while true do test.frames(1000) end");
    engine::ScriptTestSummary summary;
    std::string out = runFolder(summary);
    EXPECT_EQ(summary.passed, 1) << out;
    EXPECT_NE(out.find("FAIL stuck.lua: ran past the frame limit of 36000"), std::string::npos) << out;
}

TEST_F(ScriptTestDriverTest, PixelsAndScreenshotsComeFromTheDrawnFrame)
{
    // The layer covers columns 0 to 31 of the 64 on the surface, so x = 10 reads red and x = 50
    // reads the black background. Column 64 is one past the last, where pixel gives nil rather
    // than a colour.
    HeadlessGL gl { 64, 64 };
    REQUIRE_GL(gl);
    const std::string shot = m_dir.file("shot.png");
    write("pixels.lua",
        R"lua(
test.scene:addChild(LayerColor:create(Color4B(255, 0, 0, 255), 32, 64))
test.frames(1)
local r, g, b, a = test.pixel(10, 10)
test.equal(r .. ',' .. g .. ',' .. b .. ',' .. a, '255,0,0,255', 'inside the layer')
r, g, b = test.pixel(50, 10)
test.equal(r .. ',' .. g .. ',' .. b, '0,0,0', 'outside the layer')
test.equal(test.pixel(64, 0), nil, 'outside the surface')
test.truthy(test.screenshot(')lua"
            + shot + R"lua('), 'screenshot written')
)lua");
    engine::ScriptTestSummary summary;
    std::string out = runFolder(summary);
    EXPECT_EQ(summary.passed, 1) << out;
    EXPECT_EQ(summary.failed, 0) << out;
    // A PNG file starts with a non-text byte followed by the letters PNG, hence the comparison
    // from the second byte. If no file was written, the array stays zeroed and the comparison
    // fails.
    std::ifstream png(shot, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(ScriptTestDriverTest, HandlersCalledFromInsideTheTestCoroutineRunOnTheMainState)
{
    // The post runs inside the test's coroutine; its observer is called through the
    // engine's stack on the main state, and both go on afterwards.
    write("nested.lua", R"lua(
local got = {}
local observer = Node:create()
test.scene:addChild(observer)
NotificationCenter:getInstance():registerScriptObserver(observer, function(name)
    got[#got + 1] = name
    error('observer fails')
end, 'ping')
for i = 1, 3 do
    NotificationCenter:getInstance():postNotification('ping')
    test.frames(1)
end
test.equal(#got, 3)
)lua");
    // The handler stores the name before it raises, so three entries show that an error neither
    // unregisters the observer nor ends the posting script. The error goes to the log and does not
    // count against the script.
    engine::ScriptTestSummary summary;
    std::string out = runFolder(summary);
    EXPECT_EQ(summary.passed, 1) << out;
    EXPECT_TRUE(m_log.containsSubstring("observer fails"));
}

TEST_F(ScriptTestDriverTest, AMissingFolderIsAFailure)
{
    ::testing::internal::CaptureStdout();
    // A folder that cannot be found counts as one failure, so a mistyped path cannot look like a
    // successful run with no tests.
    auto summary = engine::ScriptTestDriver::runFolder(m_dir.file("absent"));
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(summary.failed, 1);
    EXPECT_NE(out.find("0 passed, 1 failed"), std::string::npos) << out;
}

} // namespace

namespace {

// tests/lua/engine_rendering.lua through the driver, on a headless surface, with the
// writable folder in a fresh temporary folder.
TEST(EngineLuaTests, RenderingScriptsPass)
{
    HeadlessGL gl { 64, 64 };
    REQUIRE_GL(gl);
    TempFolder writable;
    auto* files = engine::FileUtils::getInstance();
    // The file utilities are shared by the whole process. The old path is put back after the run,
    // so that later tests don't write to a folder that goes away with this test.
    std::string savedWritable = files->getWritablePath();
    files->setWritablePath(writable.path());
    testsupport::LogCapture log;
    ::testing::internal::CaptureStdout();
    // The second argument is the filter that picks the rendering scripts out of the folder. The
    // expected total of 4 follows the cases in them, so adding or removing one there means
    // changing it here.
    auto summary = engine::ScriptTestDriver::runFolder(COURTSIDE_SOURCE_DIR "/tests/lua", "engine_rendering");
    std::string out = ::testing::internal::GetCapturedStdout();
    files->setWritablePath(savedWritable);
    EXPECT_EQ(summary.failed, 0) << out;
    EXPECT_EQ(summary.passed, 4) << out;
}

} // namespace
