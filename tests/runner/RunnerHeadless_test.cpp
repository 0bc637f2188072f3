// The runner drawing headless: screenshots, input files and shutdown.
#include "runner/RunnerProcess.h"
#include "support/HeadlessGL.h"
#include "support/NginxFixture.h"
#include "support/TempFolder.h"

#include <png.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using runnertest::ProcessResult;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Rgb {
    int r, g, b;
};

// What the test game reported on standard error, one "game: ..." line each, in order.
std::vector<std::string> gameLines(const std::string& err)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < err.size()) {
        size_t end = err.find('\n', pos);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(pos, end - pos);
        if (line.rfind("game: ", 0) == 0)
            lines.push_back(line.substr(6));
        pos = end + 1;
    }
    return lines;
}

// A decoded PNG, RGBA rows top first.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    Rgb at(int x, int y) const
    {
        const unsigned char* p = rgba.data() + static_cast<size_t>(y * width + x) * 4;
        return { p[0], p[1], p[2] };
    }
};

bool readPng(const std::string& path, PngPicture& picture)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

::testing::AssertionResult near(const PngPicture& picture, int x, int y, Rgb want)
{
    Rgb got = picture.at(x, y);
    if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << x << ", " << y << ") is (" << got.r << ", " << got.g << ", " << got.b
        << "), expected (" << want.r << ", " << want.g << ", " << want.b << ")";
}

// The test game's scene on its 640-point-wide design: a green court, a white half-court
// line across y 476..484 and an orange ball over x 280..360, y 600..680.
constexpr Rgb kCourt { 40, 110, 60 };
constexpr Rgb kLine { 240, 240, 240 };
constexpr Rgb kBall { 230, 120, 30 };
constexpr Rgb kBorder { 0, 0, 0 };

class RunnerHeadless : public ::testing::Test {
protected:
    // A headless run of the test game (tests/runner/game) with a writable folder of its
    // own, so no test writes under the home folder. Frames run back to back: the game
    // waits on nothing outside.
    ProcessResult runHeadless(std::vector<std::string> args, const std::vector<std::string>& env = {})
    {
        args.insert(args.begin(), "--fast");
        return runPaced(std::move(args), env);
    }
    // The same, at the phone's pace.
    ProcessResult runPaced(std::vector<std::string> args, const std::vector<std::string>& env = {})
    {
        args.insert(args.begin(), { "--headless", "--writable", m_dir.file("writable") });
        args.push_back(std::string(COURTSIDE_SOURCE_DIR) + "/tests/runner/game");
        return runnertest::runRunner(args, m_dir.path(), env);
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir.file(name), std::ios::binary) << text;
    }

    testsupport::TempFolder m_dir;
};

TEST_F(RunnerHeadless, ScreenshotHasTheRequestedSizeAndTheScene)
{
    struct Probe {
        int x, y; // pixels from the top left
        Rgb colour;
    };
    struct Case {
        std::string size;
        int width, height;
        std::vector<Probe> probes;
    };
    // At half scale the 640 x 960 design fills 320 x 480; a wider frame keeps the scale
    // and shows borders left and right. The default phone, 720 x 1280, is tall enough for
    // the 640 x 1136 design at scale 1.125, one border row above and below.
    const Case cases[] = {
        { "", 720, 1280,
            { { 4, 4, kCourt }, { 360, 559, kBall }, { 100, 559, kCourt }, { 360, 1278, kCourt } } },
        { "320x480", 320, 480,
            { { 4, 4, kCourt }, { 160, 240, kLine }, { 160, 160, kBall }, { 100, 160, kCourt } } },
        { "360x480", 360, 480,
            { { 5, 240, kBorder }, { 355, 240, kBorder }, { 25, 4, kCourt }, { 180, 160, kBall } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.empty() ? "default size" : c.size);
        std::string shot = m_dir.file("shot-" + c.size + ".png");
        std::vector<std::string> args { "--frames", "3", "--screenshot", shot };
        if (!c.size.empty())
            args.insert(args.end(), { "--size", c.size });
        auto r = runHeadless(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "screenshot: " + shot + "\n");
        PngPicture picture;
        ASSERT_TRUE(readPng(shot, picture));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        for (const auto& p : c.probes)
            EXPECT_TRUE(near(picture, p.x, p.y, p.colour));
    }
}

TEST_F(RunnerHeadless, InputFileWithTouchesAndLifecycleRunsToTheEnd)
{
    std::string during = m_dir.file("during.png");
    std::string after = m_dir.file("after.png");
    write("input.txt",
        "# a drag, a second finger, a trip to the background and a restart\n"
        "0 down 160 240\n"
        "2 move 170 250\n"
        "3 move 180 260\n"
        "4 up 180 260\n"
        "5 down 10 10 1\n"
        "6 cancel 10 10 1\n"
        "8 background\n"
        "9 screenshot "
            + during
            + "\n"
              "20 foreground\n"
              "22 restart\n"
              "30 screenshot "
            + after
            + "\n"
              "31 quit\n"
              "40 screenshot "
            + m_dir.file("never.png") + "\n");

    auto r = runHeadless({ "--size", "320x480", "--input", m_dir.file("input.txt") });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "screenshot: " + during + "\nscreenshot: " + after + "\n");
    // Touches arrive in design points (half the pixels, y up); the restart runs main.lua
    // again on a following frame.
    const std::vector<std::string> expected {
        "main.lua runs",
        "touch began 320.0 480.0",
        "touch moved 340.0 460.0",
        "touch moved 360.0 440.0",
        "touch ended 360.0 440.0",
        "touch began 20.0 940.0",
        "touch cancelled 20.0 940.0",
        "to the background",
        "back from the background",
        "main.lua runs",
    };
    EXPECT_EQ(gameLines(r.err), expected) << r.err;
    // Quitting is not a lost event: nothing is reported as not applied.
    EXPECT_EQ(r.err.find("not applied"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("never.png")));
    for (const auto& path : { during, after }) {
        PngPicture picture;
        ASSERT_TRUE(readPng(path, picture)) << path;
        EXPECT_TRUE(near(picture, 160, 160, kBall)) << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("writable")));
}

// The left edge of the test game's sliding blue square in one pixel row, or -1.
int moverLeftEdge(const PngPicture& picture, int row)
{
    for (int x = 0; x < picture.width; ++x) {
        Rgb p = picture.at(x, row);
        if (p.b > 200 && p.r < 60)
            return x;
    }
    return -1;
}

TEST_F(RunnerHeadless, FixedStepMakesRunsReproducible)
{
    // Thirty more frames of 1/60 s move the square 60 points, 30 pixels at half scale,
    // however fast the frames really ran; a second run draws the same pixels.
    write("shots.txt",
        "30 screenshot " + m_dir.file("a30.png") + "\n60 screenshot " + m_dir.file("a60.png")
            + "\n61 screenshot " + m_dir.file("a61.png") + "\n");
    auto first = runHeadless({ "--size", "320x480", "--input", m_dir.file("shots.txt") });
    ASSERT_EQ(first.exitCode, 0) << first.err;
    write("again.txt", "60 screenshot " + m_dir.file("b60.png") + "\n");
    auto second = runHeadless({ "--size", "320x480", "--input", m_dir.file("again.txt") });
    ASSERT_EQ(second.exitCode, 0) << second.err;

    PngPicture a30, a60, a61, b60;
    ASSERT_TRUE(readPng(m_dir.file("a30.png"), a30));
    ASSERT_TRUE(readPng(m_dir.file("a60.png"), a60));
    ASSERT_TRUE(readPng(m_dir.file("a61.png"), a61));
    ASSERT_TRUE(readPng(m_dir.file("b60.png"), b60));
    const int row = 420; // design y 120
    int at30 = moverLeftEdge(a30, row);
    ASSERT_GE(at30, 0);
    EXPECT_EQ(moverLeftEdge(a60, row), at30 + 30);
    EXPECT_EQ(moverLeftEdge(a61, row), at30 + 31);
    EXPECT_TRUE(a60.rgba == b60.rgba);
}

// The closing line every run prints on standard error: "courtside: N frames in T s (R a
// second, paced to 60)" or "(..., back to back)".
struct RunClock {
    int frames = -1;
    double seconds = -1;
    std::string pace;
};

RunClock runClock(const std::string& err)
{
    RunClock clock;
    auto at = err.rfind("courtside: ");
    while (at != std::string::npos) {
        char pace[32] = {};
        double rate = 0;
        if (std::sscanf(err.c_str() + at, "courtside: %d frame%*[s] in %lf s (%lf a second, %31[^)])",
                &clock.frames, &clock.seconds, &rate, pace)
                == 4
            || std::sscanf(err.c_str() + at, "courtside: %d frame in %lf s (%lf a second, %31[^)])",
                   &clock.frames, &clock.seconds, &rate, pace)
                == 4) {
            clock.pace = pace;
            return clock;
        }
        at = at == 0 ? std::string::npos : err.rfind("courtside: ", at - 1);
    }
    return {};
}

TEST_F(RunnerHeadless, PacedRunsKeepSixtyFramesASecondOfTheRunnersClockAndFastOnesDoNotWait)
{
    // Frame N starts no earlier than N/60 s after the first, so N paced frames take at least
    // (N - 1)/60 s of the run's clock however loaded the machine is; --fast runs the same
    // frames back to back. Either way the fixed step draws the same pixels.
    constexpr int kFrames = 40;
    struct Case {
        bool fast;
        const char* pace;
    };
    std::vector<std::vector<unsigned char>> pictures;
    for (Case c : { Case { false, "paced to 60" }, Case { true, "back to back" } }) {
        SCOPED_TRACE(c.pace);
        std::string shot = m_dir.file(std::string(c.fast ? "fast" : "paced") + ".png");
        std::vector<std::string> args { "--size", "64x96", "--frames", std::to_string(kFrames),
            "--screenshot", shot };
        auto started = std::chrono::steady_clock::now();
        auto r = c.fast ? runHeadless(args) : runPaced(args);
        double outside = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        RunClock clock = runClock(r.err);
        EXPECT_EQ(clock.frames, kFrames) << r.err;
        EXPECT_EQ(clock.pace, c.pace) << r.err;
        // The runner's clock is the real one: the process lasted at least that long.
        EXPECT_LE(clock.seconds, outside) << r.err;
        if (!c.fast) {
            EXPECT_GE(clock.seconds, (kFrames - 1) / 60.0 - 0.0005) << r.err;
        }
        PngPicture picture;
        ASSERT_TRUE(readPng(shot, picture));
        pictures.push_back(picture.rgba);
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(RunnerHeadless, MemoryStaysFlatOverManyFrames)
{
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
    // Without a flush at the headless present, Mesa kept every frame's commands: about
    // 9 KB a frame, 20 MB over these extra frames.
    auto shortRun = runHeadless({ "--size", "320x480", "--frames", "200" });
    auto longRun = runHeadless({ "--size", "320x480", "--frames", "2500" });
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
    EXPECT_LT(longRun.maxRssKb - shortRun.maxRssKb, 6 * 1024)
        << "200 frames: " << shortRun.maxRssKb << " KB, 2500 frames: " << longRun.maxRssKb << " KB";
}

TEST_F(RunnerHeadless, SigtermEndsTheRunCleanlyWithItsScreenshot)
{
    // A CI job's time-out: the frame in progress ends, the screenshot is written, the
    // library shuts down, and the exit status still says the run was stopped.
    testsupport::RunningRunner runner;
    std::string shot = m_dir.file("stopped.png");
    std::string early = m_dir.file("early.png");
    write("early.txt", "3 screenshot " + early + "\n");
    ASSERT_TRUE(runner.start({ "--headless", "--size", "320x480", "--frames", "100000", "--writable",
        m_dir.file("writable"), "--input", m_dir.file("early.txt"), "--screenshot", shot,
        std::string(COURTSIDE_SOURCE_DIR) + "/tests/runner/game" }));
    // Frames have been drawn once the early screenshot is reported.
    ASSERT_TRUE(runner.waitForOut("screenshot: " + early + "\n")) << runner.err();
    runner.signal(SIGTERM);
    auto r = runner.finish();
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("courtside: stopped by SIGTERM\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "screenshot: " + early + "\nscreenshot: " + shot + "\n");
    PngPicture picture;
    ASSERT_TRUE(readPng(shot, picture));
    EXPECT_TRUE(near(picture, 160, 160, kBall));
}

TEST_F(RunnerHeadless, WatchRestartsTheScriptsOncePerChange)
{
    // A copy of the test game to edit; the writable folder inside it is the game's own
    // business and restarts nothing.
    namespace fs = std::filesystem;
    fs::path game = m_dir.file("game");
    fs::create_directories(game);
    fs::copy_file(std::string(COURTSIDE_SOURCE_DIR) + "/tests/runner/game/main.lua", game / "main.lua");
    std::string original;
    {
        std::ifstream in(game / "main.lua");
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::RunningRunner runner;
    ASSERT_TRUE(runner.start({ "--headless", "--fast", "--watch", "--size", "64x96", "--writable",
        (game / "writable").string(), game.string() }));
    ASSERT_TRUE(runner.waitForErr("game: main.lua runs\n")) << runner.err();

    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // An editor's save: a temporary file written, then renamed over the script.
    auto save = [&](const std::string& path, const std::string& text) {
        fs::path tmp = game / (path + ".tmp");
        std::ofstream(tmp, std::ios::binary) << text;
        fs::rename(tmp, game / path);
    };
    save("main.lua", original + "\nsay(\"edited once\")\n");
    ASSERT_TRUE(runner.waitForErr("game: edited once\n")) << runner.err();
    // Files in new folders count too; the game writing its own data does not.
    fs::create_directory(game / "lua");
    std::ofstream(game / "lua" / "level.lua", std::ios::binary) << "return 1\n";
    std::ofstream(game / "writable" / "score.txt", std::ios::binary) << "12\n";
    ASSERT_TRUE(runner.waitForErr("courtside: changed: lua/level.lua; restarting the scripts\n"))
        << runner.err();
    // The next edit only once that restart has read main.lua.
    ASSERT_TRUE(runner.waitFor([&](const std::string&, const std::string& err) {
        return count(err, "game: main.lua runs\n") == 3;
    })) << runner.err();
    save("main.lua", original + "\nsay(\"edited twice\")\n");
    ASSERT_TRUE(runner.waitForErr("game: edited twice\n")) << runner.err();
    runner.signal(SIGINT);
    auto r = runner.finish();
    EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.err;
    EXPECT_EQ(count(r.err, "courtside: changed: main.lua; restarting the scripts\n"), 2) << r.err << "\n"
                                                                                         << r.out;
    EXPECT_EQ(count(r.err, "restarting the scripts"), 3) << r.err;
    EXPECT_EQ(count(r.err, "game: main.lua runs\n"), 4) << r.err;
    EXPECT_EQ(r.err.find("score.txt"), std::string::npos) << r.err;
}

TEST_F(RunnerHeadless, ALostContextTakesTheSecondStartBranchAndTheGameGoesOn)
{
    // The scene draws on the new surface from the next frame on; the scripts are not
    // started again, they hear "event_come_to_foreground" once.
    write("lost.txt",
        "5 context-lost\n6 screenshot " + m_dir.file("next.png") + "\n12 screenshot "
            + m_dir.file("later.png") + "\n");
    auto r = runHeadless({ "--size", "320x480", "--input", m_dir.file("lost.txt") });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(gameLines(r.err),
        (std::vector<std::string> { "main.lua runs", "notified event_come_to_foreground" }));
    EXPECT_EQ(
        r.out, "screenshot: " + m_dir.file("next.png") + "\nscreenshot: " + m_dir.file("later.png") + "\n");
    PngPicture picture;
    ASSERT_TRUE(readPng(m_dir.file("later.png"), picture));
    EXPECT_TRUE(near(picture, 160, 160, kBall));
    EXPECT_TRUE(near(picture, 4, 4, kCourt));
}

TEST_F(RunnerHeadless, EventsAfterTheLastFrameAreReportedNotApplied)
{
    write("late.txt", "1 background\n12 foreground\n15 restart\n");
    auto r = runHeadless({ "--size", "64x96", "--frames", "10", "--input", m_dir.file("late.txt") });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("courtside: run ended after 10 frames; 2 input events from line 2 on not applied\n"),
        std::string::npos)
        << r.err;
}

TEST_F(RunnerHeadless, TheGameEndingTheDirectorEndsTheRunCleanly)
{
    // A tap in the bottom-left corner makes the test game call exitGame().
    std::string shot = m_dir.file("last.png");
    // The touch that follows in the same frame is not delivered to the ended game.
    write("exit.txt",
        "0 down 5 475\n1 up 5 475\n1 down 100 100\n50 screenshot " + m_dir.file("never.png") + "\n");
    auto r = runHeadless(
        { "--size", "320x480", "--frames", "100", "--input", m_dir.file("exit.txt"), "--screenshot", shot });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(gameLines(r.err),
        (std::vector<std::string> { "main.lua runs", "touch began 10.0 10.0", "touch ended 10.0 10.0" }));
    EXPECT_NE(r.err.find("courtside: run ended after 1 frame; 2 input events from line 3 on not applied\n"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("never.png")));
    // The frame drawn before the end is still there to capture.
    PngPicture picture;
    ASSERT_TRUE(readPng(shot, picture));
    EXPECT_TRUE(near(picture, 160, 160, kBall));
}

TEST_F(RunnerHeadless, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    write("early.txt", "0 screenshot " + m_dir.file("early.png") + "\n");
    std::string unwritable = m_dir.file("no-such-folder/shot.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        { { "--screenshot", unwritable }, "courtside: cannot write screenshot " + unwritable },
        // Before the first frame there is nothing to capture.
        { { "--input", m_dir.file("early.txt") },
            "courtside: cannot write screenshot " + m_dir.file("early.png") },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { "--size", "64x96", "--frames", "2" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runHeadless(args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(RunnerHeadless, AWritableFolderThatCannotBeMadeOrWrittenStopsTheRunBeforeItStarts)
{
    write("plain-file", "in the way");
    std::string blocked = m_dir.file("plain-file/writable");
    std::filesystem::create_directory(m_dir.file("read-only"));
    std::filesystem::permissions(
        m_dir.file("read-only"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct Case {
        std::string folder;
        std::string message;
    };
    std::vector<Case> cases {
        { blocked, "courtside: cannot use writable folder " + blocked + "\n" },
        // Root writes through any mode: a read-only file system shows the same for everyone.
        { "/proc", "courtside: cannot write in writable folder /proc: " },
    };
    if (geteuid() != 0)
        cases.push_back({ m_dir.file("read-only"),
            "courtside: cannot write in writable folder " + m_dir.file("read-only")
                + ": Permission denied\n" });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto r = runnertest::runRunner({ "--headless", "--fast", "--frames", "2", "--writable", c.folder,
                                           std::string(COURTSIDE_SOURCE_DIR) + "/tests/runner/game" },
            m_dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(gameLines(r.err).empty()) << r.err; // main.lua never ran
    }
    std::filesystem::permissions(m_dir.file("read-only"), std::filesystem::perms::owner_all);
}

// Leaks are only tracked in the sanitizer build, where these run with LeakSanitizer on in
// the runner (the suppressions of tests/lsan.supp come through LSAN_OPTIONS).
#if defined(__SANITIZE_ADDRESS__)
TEST_F(RunnerHeadless, ShutdownLeavesNothingLeaked)
{
    struct Case {
        const char* label;
        // Runs the game; returns the result and what the game must have said.
        std::function<ProcessResult()> run;
        std::vector<std::string> wanted;
    };
    const std::string leakCheck = "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0";
    testsupport::NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    nginx.writeFile("hello.txt", "hello");
    nginx.writeFile("fetched/hello.txt", "hello");
    {
        std::ifstream zip(
            std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery/assets/update.zip", std::ios::binary);
        nginx.writeFile("update.zip", std::string(std::istreambuf_iterator<char>(zip), {}));
    }
    const Case cases[] = {
        // Touches, the lifecycle and a restart on the still court.
        { "lifecycle",
            [&] {
                write("input.txt", "0 down 10 10\n1 up 10 10\n2 background\n3 foreground\n4 restart\n");
                return runHeadless({ "--size", "64x96", "--frames", "8", "--input", m_dir.file("input.txt"),
                                       "--screenshot", m_dir.file("shot.png") },
                    { leakCheck });
            },
            { "main.lua runs" } },
        // An animation, a download with unpacking and two HTTP clients, all finished: the
        // game ends itself once they are (the frame limit only bounds a broken run).
        { "busy",
            [&] {
                return runnertest::runRunner(
                    { "--headless", "--fast", "--size", "64x96", "--frames", "20000", "--writable",
                        m_dir.file("busy-writable"),
                        std::string(COURTSIDE_SOURCE_DIR) + "/tests/runner/busygame" },
                    m_dir.path(),
                    { leakCheck,
                        "COURTSIDE_TEST_ASSETS=" + std::string(COURTSIDE_SOURCE_DIR)
                            + "/examples/gallery/assets/",
                        "COURTSIDE_TEST_BASE=" + nginx.url("") });
            },
            { "section ended: dribble", "section ended: shoot", "http 200 hello", "download done",
                "script done", "all done" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessResult r = c.run();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
        std::vector<std::string> lines = gameLines(r.err);
        for (const std::string& line : c.wanted)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << r.err;
    }
}
#endif

} // namespace
