#pragma once

#include "runner/DesktopLibrary.h"
#include "runner/RunnerOptions.h"

#include <string>

namespace runner {

// --test DIR: runs every script test of DIR headless through the library's script test
// driver (courtside_run_script_tests) instead of a game. The surface is headless whatever
// --headless says (pixels are read back), DIR is the resource root so tests find files
// beside them, and the writable folder is --writable or a fresh temporary folder.
// Returns the process exit code: 0 when every test passed.
int runScriptTests(const RunnerOptions& options, DesktopLibrary& library, const std::string& libraryPath);

} // namespace runner
