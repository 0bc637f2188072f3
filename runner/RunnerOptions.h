#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runner {

// What the command line asked for. Paths are kept as given; the runner resolves them.
struct RunnerOptions {
    bool headless = false;
    bool help = false;
    // Frames back to back instead of 60 a second of wall-clock time.
    bool fast = false;
    // Restart the game's scripts whenever a file under the game folder changes.
    bool watch = false;
    int width = 720; // a portrait phone
    int height = 1280;
    std::optional<int> frames;
    std::string screenshotPath;
    std::string writableDir;
    std::string inputPath;
    std::string libraryPath;
    std::string gameDir;
    // --test DIR: run the script tests of DIR instead of a game.
    std::string testDir;
    // Handed to the game as COURTSIDE_UPDATE_URL (the gallery's update screen reads it).
    std::string updateUrl;
};

struct OptionsResult {
    RunnerOptions options;
    std::string error; // empty when the command line was understood
};

// Parses argv[1..argc). Never exits and never prints: the caller reports the error
// together with the usage text.
OptionsResult parseRunnerOptions(const std::vector<std::string>& args);

std::string runnerUsage(const std::string& programName);

} // namespace runner
