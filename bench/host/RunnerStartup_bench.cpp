// The whole desktop start, as a player sees it: the runner process starts, loads
// libcourtside.so, makes a headless EGL surface, launches the host, runs main.lua and
// draws one frame, then shuts down. The runner is taken from this build tree.
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path runnerExecutable()
{
    // bench/bench_host -> runner/courtside in the same build tree.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "runner" / "courtside";
}

// Runs the runner to its end with output discarded; returns its exit code, -1 on failure.
int runOnce(const std::string& runner, std::vector<std::string> args)
{
    std::vector<char*> argv;
    std::string program = runner;
    argv.push_back(program.data());
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void BM_RunnerProcessToFirstFrame(benchmark::State& state)
{
    const auto runner = runnerExecutable();
    if (!std::filesystem::exists(runner)) {
        state.SkipWithError("the runner is not built in this build tree");
        return;
    }
    testsupport::TempFolder temp;
    const std::string game = (temp.path() / "game").string();
    temp.write("game/main.lua", R"(
        local scene = Scene:create()
        scene:addChild(LayerColor:create(Color4B(40, 110, 60, 255)))
        Director:getInstance():runWithScene(scene)
    )");
    const std::string writable = (temp.path() / "writable").string();
    for (auto _ : state) {
        const int code
            = runOnce(runner.string(), { "--headless", "--frames", "1", "--writable", writable, game });
        if (code != 0) {
            state.SkipWithError("the runner failed");
            break;
        }
    }
}
BENCHMARK(BM_RunnerProcessToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
