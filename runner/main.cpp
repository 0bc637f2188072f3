// courtside: the desktop runner. It plays the phone's renderer for libcourtside.so.
#include "runner/DesktopLibrary.h"
#include "runner/InputScript.h"
#include "runner/Runner.h"
#include "runner/RunnerOptions.h"
#include "runner/ScriptTestMode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int kExitFailure = 1;
// Covers a command line that was not understood and also an input file whose contents do not
// parse; an input file that cannot be read gives kExitFailure.
constexpr int kExitUsage = 2;

bool readFile(const std::string& path, std::string& text)
{
    // A folder opens as a stream on Linux and reads as empty: an input file of nothing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        // The caller prints strerror(errno), and the directory test sets no errno of its own that
        // would explain the refusal.
        errno = EISDIR;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    // For an empty file this sets the fail bit on out, not on in, so the result is still true with
    // an empty text.
    out << in.rdbuf();
    text = out.str();
    return !in.bad();
}

// The library this runner was built with; when the build tree has moved, the one at the
// same place relative to the runner (build/runner/courtside, build/src/libcourtside.so).
std::string builtLibraryPath()
{
    std::error_code ec;
    if (std::filesystem::exists(COURTSIDE_LIBRARY_PATH, ec))
        return COURTSIDE_LIBRARY_PATH;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return COURTSIDE_LIBRARY_PATH;
    // The first parent_path drops the program's name, the second its folder, which leaves the
    // build folder.
    auto beside
        = self.parent_path().parent_path() / "src" / std::filesystem::path(COURTSIDE_LIBRARY_PATH).filename();
    // When neither file exists the built-in path is returned anyway, so the caller has a path to
    // try and to name in its error.
    return std::filesystem::exists(beside, ec) ? beside.string() : COURTSIDE_LIBRARY_PATH;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program = "courtside";
    auto parsed = runner::parseRunnerOptions(args);
    // Checked before help, so "--help --bogus" prints the error and exits with 2.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), parsed.error.c_str(),
            runner::runnerUsage(program).c_str());
        return kExitUsage;
    }
    const auto& options = parsed.options;
    if (options.help) {
        std::fputs(runner::runnerUsage(program).c_str(), stdout);
        return 0;
    }

    std::error_code ec;
    // Has to come before the game folder checks, because gameDir may be empty in this mode. A game
    // folder or input file given along with --test is not looked at.
    if (!options.testDir.empty()) {
        runner::DesktopLibrary library;
        std::string libraryPath = builtLibraryPath();
        if (!options.libraryPath.empty())
            libraryPath = std::filesystem::absolute(options.libraryPath, ec).string();
        if (auto error = library.open(libraryPath); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return kExitFailure;
        }
        return runner::runScriptTests(options, library, libraryPath);
    }
    // Existence and kind are tested separately only to give each its own message. The overloads
    // taking ec report trouble as false instead of throwing.
    if (!std::filesystem::exists(options.gameDir, ec)) {
        std::fprintf(stderr, "%s: game folder not found: %s\n", program.c_str(), options.gameDir.c_str());
        return kExitFailure;
    }
    if (!std::filesystem::is_directory(options.gameDir, ec)) {
        std::fprintf(
            stderr, "%s: game folder is not a folder: %s\n", program.c_str(), options.gameDir.c_str());
        return kExitFailure;
    }

    // Read and parsed before the library is opened, so a mistake in the file ends the run early.
    // Without --input the script stays default-constructed.
    runner::InputScript input;
    if (!options.inputPath.empty()) {
        std::string text;
        if (!readFile(options.inputPath, text)) {
            std::fprintf(stderr, "%s: cannot read input file %s: %s\n", program.c_str(),
                options.inputPath.c_str(), std::strerror(errno));
            return kExitFailure;
        }
        input = runner::parseInputScript(text);
        if (!input.error.empty()) {
            std::fprintf(
                stderr, "%s: %s: %s\n", program.c_str(), options.inputPath.c_str(), input.error.c_str());
            return kExitUsage;
        }
    }

    runner::DesktopLibrary library;
    std::string libraryPath = builtLibraryPath();
    // A bare name would send dlopen searching the system's library folders.
    if (!options.libraryPath.empty())
        libraryPath = std::filesystem::absolute(options.libraryPath, ec).string();
    if (auto error = library.open(libraryPath); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return kExitFailure;
    }

    // Runner keeps references to options and library, not copies. Both are declared earlier in
    // main and so are destroyed after it; keep that order when moving code.
    runner::Runner run(options, library, std::move(input));
    return run.run();
}
