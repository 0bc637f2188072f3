/*
 * Turns the argument strings into a RunnerOptions, or into an error text at the first argument it
 * cannot accept. One pass sorts each argument into a positional or an option name with an optional
 * inline value, and the flag and value lambdas store what the option carries. The game folder is
 * settled only after the loop, because --help and --test change whether one is needed. On an error
 * the options may be half filled, so callers have to look at the error before using them.
 */
#include "runner/RunnerOptions.h"

#include <charconv>
#include <limits>

namespace runner {

namespace {

// Surfaces beyond this are a typo, not a phone.
constexpr int kMaxSurfaceSide = 16384;

// The whole text has to be a decimal number from 1 to limit; on failure out is left alone.
// from_chars skips no spaces and takes no plus sign, so " 60" and "+60" fail, and "60x" fails
// because parsing stops before the end. Empty text is an error, and a number too large for int is
// reported through ec instead of wrapping.
bool parsePositiveInt(std::string_view text, int limit, int& out)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0 || value > limit)
        return false;
    out = value;
    return true;
}

// Splits at the first x or X: "720x1280" has it at index 3, which gives "720" and "1280". In
// "1x2x3" the second part is "2x3", which parsePositiveInt refuses, as it does the empty part of
// "720x". Width is stored before height is checked, so "800x0" returns false with width already
// 800.
bool parseSize(std::string_view text, int& width, int& height)
{
    auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return false;
    return parsePositiveInt(text.substr(0, x), kMaxSurfaceSide, width)
        && parsePositiveInt(text.substr(x + 1), kMaxSurfaceSide, height);
}

} // namespace

OptionsResult parseRunnerOptions(const std::vector<std::string>& args)
{
    OptionsResult result;
    RunnerOptions& o = result.options;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // After "--" everything is positional, so a folder called "-game" can be given as "--
        // -game". A lone "-" and an empty argument count as positionals too.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        // Kept optional so that "--fast=" (an empty inline value, refused by flag) differs from
        // plain "--fast".
        std::optional<std::string> inlineValue;
        // Only long options are split, and at the first "=": "--input=a=b.txt" gives the name
        // --input and the value "a=b.txt". "-h=1" stays whole and ends up as an unknown option.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }

        auto flag = [&](bool& target) {
            if (inlineValue) {
                result.error = name + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // Takes the value from "--name=value" or from the next argument.
        auto value = [&](std::string& target) {
            if (inlineValue) {
                target = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Advances the loop's own index, so the value is not read again as an argument.
                // The next argument is taken whatever it looks like: "--frames --fast" tries
                // "--fast" as the number and fails on it.
                target = args[++i];
            } else {
                result.error = name + " needs a value";
                return false;
            }
            if (target.empty()) {
                result.error = name + " needs a non-empty value";
                return false;
            }
            return true;
        };

        if (name == "--headless") {
            if (!flag(o.headless))
                return result;
        } else if (name == "--fast") {
            if (!flag(o.fast))
                return result;
        } else if (name == "--watch") {
            if (!flag(o.watch))
                return result;
        } else if (name == "--help" || name == "-h") {
            if (!flag(o.help))
                return result;
        } else if (name == "--size") {
            std::string text;
            if (!value(text))
                return result;
            if (!parseSize(text, o.width, o.height)) {
                result.error = "--size wants WIDTHxHEIGHT in pixels (1 to " + std::to_string(kMaxSurfaceSide)
                    + " each), not '" + text + "'";
                return result;
            }
        } else if (name == "--frames") {
            std::string text;
            if (!value(text))
                return result;
            int frames = 0;
            if (!parsePositiveInt(text, std::numeric_limits<int>::max(), frames)) {
                result.error = "--frames wants a positive whole number, not '" + text + "'";
                return result;
            }
            // Assigned only after the check, so an empty optional keeps meaning that no frame
            // count was given.
            o.frames = frames;
        } else if (name == "--screenshot") {
            if (!value(o.screenshotPath))
                return result;
        } else if (name == "--writable") {
            if (!value(o.writableDir))
                return result;
        } else if (name == "--input") {
            if (!value(o.inputPath))
                return result;
        } else if (name == "--library") {
            if (!value(o.libraryPath))
                return result;
        } else if (name == "--test") {
            if (!value(o.testDir))
                return result;
        } else if (name == "--update-url") {
            if (!value(o.updateUrl))
                return result;
        } else {
            result.error = "unknown option '" + arg + "'";
            return result;
        }
    }

    // Help wins over a missing or surplus game folder, but not over a bad option, since the loop
    // has already returned with that error.
    if (o.help)
        return result;
    // If a folder is given along with --test, the count rule below still applies: one is stored,
    // two are an error.
    if (!o.testDir.empty() && positional.empty())
        return result; // script tests need no game folder
    if (positional.empty()) {
        result.error = "no game folder given";
    } else if (positional.size() > 1) {
        // Two or more entries exist here, so both indexes are in range. Naming them makes an
        // unquoted space visible: my game arrives as 'my' and 'game'.
        result.error = "one game folder expected, got " + std::to_string(positional.size()) + " ('"
            + positional[0] + "', '" + positional[1] + "'...)";
    } else {
        o.gameDir = positional[0];
    }
    return result;
}

// Only builds the text; main sends it to stdout for --help and to stderr after an error.
std::string runnerUsage(const std::string& programName)
{
    return "usage: " + programName
        + " [options] GAME_DIR\n"
          "\n"
          "Runs the game in GAME_DIR (the folder holding main.lua) on libcourtside.so.\n"
          "\n"
          "options:\n"
          "  --headless         draw off-screen (EGL) with a fixed 1/60 s step,\n"
          "                     60 frames a second of wall-clock time\n"
          "  --fast             run frames back to back, not 60 a second\n"
          "  --watch            restart the game's scripts when a file under\n"
          "                     GAME_DIR changes\n"
          "  --size WxH         surface size in pixels (default 720x1280)\n"
          "  --frames N         stop after N frames (headless default: 60, or up\n"
          "                     to the input file's last event; none with --watch)\n"
          "  --screenshot PATH  write a PNG of the last frame to PATH\n"
          "  --writable DIR     writable folder (downloads, user defaults)\n"
          "  --input FILE       timed touches and lifecycle events (see README)\n"
          "  --library PATH     load this libcourtside.so instead of the built one\n"
          "  --update-url URL   archive URL for the game's update screen\n"
          "                     (set as COURTSIDE_UPDATE_URL)\n"
          "  --test DIR         run the script tests in DIR headless (no GAME_DIR);\n"
          "                     exit status 0 when all pass\n"
          "  -h, --help         show this text\n"
          "\n"
          "keys in a window: B background, F foreground, R restart, S screenshot,\n"
          "L lose the GL context, Esc or Q quit; the mouse is one finger.\n";
}

} // namespace runner
