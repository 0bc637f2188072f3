/*
 * Feeds parseRunnerOptions command lines as lists of strings, without a program name, and compares
 * the options and the error text that come back. An empty error means success, so the tests look
 * at it before they trust the options. Accepted lines are covered first (defaults, both spellings,
 * help, the "--" separator), then a table pairs rejected lines with their exact messages. The last
 * test searches the usage text for option names and key descriptions. No process is started and no
 * folder has to exist.
 */
#include "runner/RunnerOptions.h"

#include <gtest/gtest.h>

namespace {

using runner::parseRunnerOptions;

TEST(RunnerOptions, DefaultsAreAWindowedPortraitPhone)
{
    auto r = parseRunnerOptions({ "games/demo" });
    // ASSERT rather than EXPECT: after a parse error the option values below would say nothing
    // useful.
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.fast); // paced to the phone's 60 frames a second
    EXPECT_FALSE(r.options.watch);
    EXPECT_EQ(r.options.width, 720);
    EXPECT_EQ(r.options.height, 1280);
    // An empty optional means no frame limit was asked for, which a plain number could not tell
    // apart from a given value.
    EXPECT_FALSE(r.options.frames.has_value());
    EXPECT_EQ(r.options.gameDir, "games/demo");
    EXPECT_EQ(r.options.screenshotPath, "");
    EXPECT_EQ(r.options.libraryPath, "");
}

TEST(RunnerOptions, EveryOptionInBothSpellings)
{
    for (bool inlineForm : { false, true }) {
        // Yields one argument or two for the same pair: "--size=640x960" in the inline pass,
        // "--size" then "640x960" in the other. Both passes must end in identical options.
        auto opt = [&](const std::string& name, const std::string& value) {
            return inlineForm ? std::vector<std::string> { name + "=" + value }
                              : std::vector<std::string> { name, value };
        };
        std::vector<std::string> args { "--headless", "--fast", "--watch" };
        // The flags stay outside opt() because they take no value; "--headless=yes" is an error in
        // the table further down.
        for (auto part : { opt("--size", "640x960"), opt("--frames", "12"),
                 opt("--screenshot", "out/shot.png"), opt("--writable", "/tmp/w"), opt("--input", "in.txt"),
                 opt("--library", "/x/libcourtside.so"), opt("--update-url", "http://127.0.0.1:8080/u.zip") })
            args.insert(args.end(), part.begin(), part.end());
        args.push_back("game");
        SCOPED_TRACE(inlineForm ? "--name=value" : "--name value");

        auto r = parseRunnerOptions(args);
        ASSERT_EQ(r.error, "");
        EXPECT_TRUE(r.options.headless);
        EXPECT_TRUE(r.options.fast);
        EXPECT_TRUE(r.options.watch);
        EXPECT_EQ(r.options.width, 640);
        EXPECT_EQ(r.options.height, 960);
        // The comparison with a plain 12 also fails when the optional is empty, so it proves the
        // option was seen.
        EXPECT_EQ(r.options.frames, 12);
        EXPECT_EQ(r.options.screenshotPath, "out/shot.png");
        EXPECT_EQ(r.options.writableDir, "/tmp/w");
        EXPECT_EQ(r.options.inputPath, "in.txt");
        EXPECT_EQ(r.options.libraryPath, "/x/libcourtside.so");
        EXPECT_EQ(r.options.updateUrl, "http://127.0.0.1:8080/u.zip");
        EXPECT_EQ(r.options.gameDir, "game");
    }
}

TEST(RunnerOptions, HelpNeedsNoGameFolder)
{
    for (const char* flag : { "--help", "-h" }) {
        // There is no folder in this line, which would otherwise be the error "no game folder
        // given"; asking for help has to win over that check.
        auto r = parseRunnerOptions({ flag });
        EXPECT_EQ(r.error, "") << flag;
        EXPECT_TRUE(r.options.help) << flag;
    }
}

TEST(RunnerOptions, DoubleDashLetsAFolderStartWithADash)
{
    // Without the "--" in between, the last argument would be read as an option and refused as
    // unknown, like '--fullscreen' below.
    auto r = parseRunnerOptions({ "--headless", "--", "--odd-folder" });
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.gameDir, "--odd-folder");
}

TEST(RunnerOptions, BadCommandLinesSayWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Messages are compared whole, so a changed wording must be changed here too. Some near pairs
    // differ on purpose: "--frames" as the last argument has no value, while "--frames=" has an
    // empty one. "-3" after "--frames" is taken as its value, not as an option. "0x100" fails
    // because a width of 0 is below 1, and "20000x100" because 20000 is above 16384.
    const Case cases[] = {
        { {}, "no game folder given" },
        { { "--headless" }, "no game folder given" },
        { { "a", "b" }, "one game folder expected, got 2 ('a', 'b'...)" },
        { { "--fullscreen", "g" }, "unknown option '--fullscreen'" },
        { { "-x", "g" }, "unknown option '-x'" },
        { { "g", "--frames" }, "--frames needs a value" },
        { { "--frames=", "g" }, "--frames needs a non-empty value" },
        { { "--frames", "0", "g" }, "--frames wants a positive whole number, not '0'" },
        { { "--frames", "-3", "g" }, "--frames wants a positive whole number, not '-3'" },
        { { "--frames", "10x", "g" }, "--frames wants a positive whole number, not '10x'" },
        { { "--frames", "99999999999", "g" }, "--frames wants a positive whole number, not '99999999999'" },
        { { "--size", "720", "g" }, "--size wants WIDTHxHEIGHT in pixels (1 to 16384 each), not '720'" },
        { { "--size", "0x100", "g" }, "--size wants WIDTHxHEIGHT in pixels (1 to 16384 each), not '0x100'" },
        { { "--size", "100x", "g" }, "--size wants WIDTHxHEIGHT in pixels (1 to 16384 each), not '100x'" },
        { { "--size", "20000x100", "g" },
            "--size wants WIDTHxHEIGHT in pixels (1 to 16384 each), not '20000x100'" },
        { { "--size", "10x10x10", "g" },
            "--size wants WIDTHxHEIGHT in pixels (1 to 16384 each), not '10x10x10'" },
        { { "--headless=yes", "g" }, "--headless takes no value" },
        { { "--fast=1", "g" }, "--fast takes no value" },
        { { "--screenshot", "", "g" }, "--screenshot needs a non-empty value" },
    };
    for (const auto& c : cases) {
        std::string joined;
        // Brackets keep empty arguments visible in a failure: the last case prints as
        // [--screenshot][][g].
        for (const auto& a : c.args)
            joined += "[" + a + "]";
        EXPECT_EQ(parseRunnerOptions(c.args).error, c.error) << joined;
    }
}

TEST(RunnerOptions, UsageNamesEveryOptionAndKey)
{
    auto usage = runner::runnerUsage("courtside");
    // With a start position of 0, rfind can match at the very beginning or not at all, so this
    // checks a prefix.
    EXPECT_EQ(usage.rfind("usage: courtside [options] GAME_DIR", 0), 0u);
    for (const char* word : { "--headless", "--fast", "--watch", "--size", "--frames", "--screenshot",
             "--writable", "--input", "--library", "--help", "B background", "F foreground", "R restart",
             "S screenshot", "L lose the GL context", "Esc or Q quit" })
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

} // namespace
