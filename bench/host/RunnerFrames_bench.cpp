// Headless frames a second with --fast, as a CI run of a game gets them: the runner
// process draws N frames back to back on an empty scene and on the demo gallery. The
// time is the runner's own clock for its frame loop (its closing line), so start-up and
// shutdown stay out of the figure.
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path runnerExecutable()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path() / "runner" / "courtside";
}

// Runs the runner to its end; returns the seconds its frame loop took (from its closing
// line "courtside: N frames in T s ..."), or a negative number on failure.
double runFrames(const std::string& runner, std::vector<std::string> args, const std::string& errPath)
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
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::ifstream in(errPath);
    std::string line;
    double seconds = -1;
    while (std::getline(in, line)) {
        int frames = 0;
        double t = 0;
        if (std::sscanf(line.c_str(), "courtside: %d frames in %lf s", &frames, &t) == 2)
            seconds = t;
    }
    return seconds;
}

void runGame(benchmark::State& state, const std::string& game, const std::string& writable, int frames)
{
    const auto runner = runnerExecutable();
    if (!std::filesystem::exists(runner)) {
        state.SkipWithError("the runner is not built in this build tree");
        return;
    }
    const std::string errPath = writable + ".err";
    for (auto _ : state) {
        double seconds = runFrames(runner.string(),
            { "--headless", "--fast", "--frames", std::to_string(frames), "--writable", writable, game },
            errPath);
        if (seconds <= 0) {
            state.SkipWithError("the runner failed or printed no closing line");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(frames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RunnerFastFramesEmptyGame(benchmark::State& state)
{
    testsupport::TempFolder temp;
    temp.write("game/main.lua", "Director:getInstance():runWithScene(Scene:create())\n");
    runGame(state, (temp.path() / "game").string(), (temp.path() / "writable").string(),
        static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RunnerFastFramesEmptyGame)
    ->Arg(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_RunnerFastFramesGallery(benchmark::State& state)
{
    testsupport::TempFolder temp;
    runGame(state, std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery",
        (temp.path() / "writable").string(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RunnerFastFramesGallery)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
