#pragma once

#include <string>

struct lua_State;

// The headless driver for script tests. Every *.lua file of a folder is a test script; it
// runs in a fresh Lua engine (the engine's classes and the modules of the installed
// module opener, if any) with a fresh running scene, as a coroutine that talks to the driver through
// the global table `test`:
//
//   test.frames(n)              run n frames (fixed 1/60 s step), then continue
//   test.touchBegan(x, y [, id]), test.touchMoved(...), test.touchEnded(...),
//   test.touchCancelled(...)    inject a touch at world points (id defaults to 1)
//   test.tap(x, y)              began and ended at one point
//   test.pixel(x, y)            r, g, b, a of the last drawn frame at frame pixel (x, y),
//                               origin bottom left (nil without a GL surface)
//   test.screenshot(path)       writes the last drawn frame as a PNG; true on success
//   test.equal(actual, expected [, message]), test.near(actual, expected, tolerance
//   [, message]), test.truthy(value [, message]), test.fail(message)
//                               raise an error that fails the test with both values
//   test.case(name, function)   registers a named case; a script that registers cases is
//                               counted per case (run in order after the script body),
//                               otherwise the script itself is one test
//   test.scene                  the running scene
//
// Each test prints "PASS <name>" or "FAIL <name>: <reason>"; the run ends with the line
// "N passed, N failed". Main thread, with the director's GL view (if any) current.
namespace engine {

struct ScriptTestSummary {
    int passed = 0;
    int failed = 0;
};

class ScriptTestDriver {
public:
    // Runs the scripts of dir whose file names contain filter (all when empty). A
    // missing folder counts as one failure.
    static ScriptTestSummary runFolder(const std::string& dir, const std::string& filter = {});

    // Opens the host's own script modules in each test's fresh state, after the engine's
    // classes. libcourtside.so installs its module registry when it loads (the runner's
    // --test mode calls the driver without starting the host); with none installed, as
    // in the engine's own tests, scripts see the engine's classes only. Null uninstalls.
    using ModuleOpener = void (*)(lua_State* L);
    static void setModuleOpener(ModuleOpener opener);

    // Frames one test may run before it is failed as stuck.
    static constexpr int kFrameLimit = 36000;
};

} // namespace engine

// The exported entry for runners: returns the number of failed tests (0: all passed).
extern "C" __attribute__((visibility("default"))) int courtside_run_script_tests(
    const char* dir, const char* filter);
