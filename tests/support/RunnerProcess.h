#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The built runner executable of this build tree.
std::string runnerPath();

struct ProcessResult {
    int exitCode = -1; // -1 when the process did not exit normally
    int signal = 0; // the signal that ended it, if any
    std::string out;
    std::string err;
};

// Runs the runner with the arguments and waits for it; standard output and error are
// captured through files in outputDir. extraEnv entries ("NAME=value") are added to, or
// replace, this process's environment; variables named in droppedEnv are left out.
ProcessResult runRunner(const std::vector<std::string>& args, const std::string& outputDir,
    const std::vector<std::string>& extraEnv = {}, const std::vector<std::string>& droppedEnv = {});

} // namespace testsupport
