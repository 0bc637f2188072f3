/*
 * Runs a folder of script tests inside a library that is already open: it finds the driver's entry
 * by name, picks a writable folder, sets up the surface and paths, and turns the driver's result
 * into an exit code. Once setup has been tried, the library is shut down and a temporary folder
 * removed whether or not it succeeded.
 */
#include "runner/ScriptTestMode.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace runner {

namespace {

using RunScriptTests = int (*)(const char* dir, const char* filter);

// A folder of its own under the system's temporary folder, or "" when none can be made.
std::string makeTemporaryFolder()
{
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "courtside-tests-XXXXXX").string();
    if (ec)
        return {};
    // mkdtemp replaces the X's inside pattern itself, so afterwards pattern holds the real folder
    // name.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace

int runScriptTests(const RunnerOptions& options, DesktopLibrary& library, const std::string& libraryPath)
{
    // The library is loaded already; this only finds the driver's entry in it.
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto run
        = handle ? reinterpret_cast<RunScriptTests>(dlsym(handle, "courtside_run_script_tests")) : nullptr;
    if (!run) {
        std::fprintf(stderr, "courtside: %s has no script test driver\n", libraryPath.c_str());
        return 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(options.testDir, ec)) {
        std::fprintf(stderr, "courtside: test folder not found: %s\n", options.testDir.c_str());
        return 1;
    }
    std::string writable = options.writableDir;
    std::string temporary;
    if (writable.empty()) {
        temporary = makeTemporaryFolder();
        if (temporary.empty()) {
            std::fprintf(stderr, "courtside: cannot make a temporary writable folder\n");
            return 1;
        }
        writable = temporary;
    }
    // Starts as a failure, so a setup step that returns false skips the driver and still gives
    // exit code 1.
    int failed = 1;
    if (library.createSurface(1, options.width, options.height, "courtside tests")
        && library.setResourceRoot(options.testDir.c_str()) && library.setWritablePath(writable.c_str())) {
        library.setFixedStep(1.0 / 60.0);
        failed = run(options.testDir.c_str(), nullptr);
    }
    library.shutdown();
    // Empty when --writable was given, which keeps the user's own folder from being deleted.
    if (!temporary.empty())
        std::filesystem::remove_all(temporary, ec);
    // An exit status keeps only eight bits, so a raw 256 would read as success.
    return failed == 0 ? 0 : 1;
}

} // namespace runner
