// The demo gallery run by the desktop runner, headless at 640 x 1136 (one pixel per design
// point): an input file taps through every screen, and the screenshots and the lines the
// screens print show that each one drew and did what its buttons ask.
#include "gallery/GalleryRun.h"

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/NginxFixture.h"
#include "support/RunnerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using gallerytest::galleryLines;
using gallerytest::Picture;
using gallerytest::Rgb;
using gallerytest::RunResult;

namespace fs = std::filesystem;

// The tab strip: centres of the four tabs in sight at the start, and a point inside each
// tab's face above its label.
struct Tab {
    int x, y; // centre, for taps
    int faceX, faceY;
};
constexpr Tab kCourt { 89, 123, 46, 99 };
constexpr Tab kRender { 243, 123, 200, 99 };
constexpr Tab kAnimate { 397, 123, 354, 99 };
constexpr Tab kUpdate { 551, 123, 508, 99 };
// Once the strip is dragged to its end: Widgets, Scene, and Menus, the last tab.
constexpr Tab kWidgets { 243, 123, 200, 99 };
constexpr Tab kScene { 397, 123, 354, 99 };

// Buttons of the animation screen and the update screen's download button.
constexpr int kMirrorX = 93, kTintX = 244, kAnimButtonY = 795;
constexpr int kDownloadX = 523, kDownloadY = 358;

bool isOrange(const Rgb& p)
{
    return p.r > 200 && p.g > 90 && p.g < 160 && p.b < 80;
}
bool isDark(const Rgb& p)
{
    return p.r < 90 && p.g < 110 && p.b < 110;
}
bool isBright(const Rgb& p)
{
    return p.r > 200 && p.g > 200 && p.b > 200;
}
bool isWarm(const Rgb& p)
{
    return p.r > 180 && p.g > 70 && p.b < 90 && p.r - p.b > 120;
}
bool same(const Rgb& p, Rgb want)
{
    return std::abs(p.r - want.r) <= 2 && std::abs(p.g - want.g) <= 2 && std::abs(p.b - want.b) <= 2;
}

constexpr Rgb kCourtGreen { 40, 110, 60 };
constexpr Rgb kFloor { 16, 40, 30 };
constexpr Rgb kStartMarker { 250, 210, 60 };

std::string tap(int frame, int x, int y)
{
    std::ostringstream line;
    line << frame << " down " << x << " " << y << "\n" << frame + 1 << " up " << x << " " << y << "\n";
    return line.str();
}

std::string drag(int frame, int x0, int y0, int x1, int y1, int steps)
{
    std::ostringstream line;
    line << frame << " down " << x0 << " " << y0 << "\n";
    for (int i = 1; i <= steps; ++i)
        line << frame + i << " move " << x0 + (x1 - x0) * i / steps << " " << y0 + (y1 - y0) * i / steps
             << "\n";
    line << frame + steps + 1 << " up " << x1 << " " << y1 << "\n";
    return line.str();
}

// Two quick drags across the whole strip, frames first..first + 9: far enough to clamp it
// at its end however many tabs it holds.
std::string dragStripToEnd(int first)
{
    return drag(first, 620, 123, 20, 123, 3) + drag(first + 5, 620, 123, 20, 123, 3);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Index of the first line at or after `from` that starts with prefix, or -1.
int find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0)
            return i;
    return -1;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Gallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::HeadlessGL gl(16, 16);
        if (!gl.ok())
            GTEST_SKIP() << "no headless OpenGL ES 2 context";
    }

    // Runs the gallery with the input file, frames frames long, in a fresh writable folder.
    // Frames run back to back: these runs wait on nothing outside the process.
    RunResult run(const std::string& input, int frames, const std::vector<std::string>& env = {})
    {
        std::ofstream(m_dir.file("input.txt"), std::ios::binary) << input;
        RunResult result
            = gallerytest::runGallery({ "--fast", "--frames", std::to_string(frames), "--writable",
                                          writable(), "--input", m_dir.file("input.txt") },
                m_dir.path(), env);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("[LUA ERROR]"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("texture is not the batch's"), std::string::npos) << result.err;
        return result;
    }
    std::string shot(const std::string& name) const { return m_dir.file(name + ".png"); }
    std::string writable() const { return m_dir.file("writable"); }
    Picture picture(const std::string& name) const
    {
        Picture p;
        EXPECT_TRUE(p.load(shot(name))) << shot(name);
        return p;
    }
    std::string screenshotAt(int frame, const std::string& name) const
    {
        return std::to_string(frame) + " screenshot " + shot(name) + "\n";
    }

    // Starts the gallery in the background at the phone's pace with the input file, for a
    // screen that waits on a server: the test follows its lines until the one it needs.
    void startPaced(testsupport::RunningRunner& runner, const std::string& input,
        const std::vector<std::string>& env, const std::string& finalShot)
    {
        std::ofstream(m_dir.file("input.txt"), std::ios::binary) << input;
        // The frame limit is only a backstop for a run that never hears back.
        ASSERT_TRUE(runner.start(gallerytest::galleryArgs({ "--frames", "36000", "--writable", writable(),
                                     "--input", m_dir.file("input.txt"), "--screenshot", shot(finalShot) }),
            env, { "COURTSIDE_UPDATE_URL" }));
    }
    // Starts the gallery in the background with frames back to back, for a test that reads
    // the runner's memory while it runs; the frame limit is only a backstop.
    void startFast(testsupport::RunningRunner& runner, const std::string& input,
        const std::vector<std::string>& env = {})
    {
        std::ofstream(m_dir.file("input.txt"), std::ios::binary) << input;
        ASSERT_TRUE(runner.start(gallerytest::galleryArgs({ "--fast", "--frames", "100000", "--writable",
                                     writable(), "--input", m_dir.file("input.txt") }),
            env, { "COURTSIDE_UPDATE_URL" }));
    }
    // The runner's resident memory once it has written the screenshot named, a point of
    // the run its input file chose; -1 when the screenshot never came.
    long residentAfter(testsupport::RunningRunner& runner, const std::string& name)
    {
        if (!runner.waitForOut("screenshot: " + shot(name) + "\n", 900))
            return -1;
        return runner.residentKb();
    }
    // Ends a background run the way a CI job does, and checks it ended in order.
    RunResult stop(testsupport::RunningRunner& runner)
    {
        runner.signal(SIGTERM);
        testsupport::ProcessResult p = runner.finish();
        RunResult result { p.exitCode, p.out, p.err, p.maxRssKb };
        EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err;
        EXPECT_EQ(result.err.find("[LUA ERROR]"), std::string::npos) << result.err;
        return result;
    }

    testsupport::TempFolder m_dir;
};

TEST_F(Gallery, RenderingScreenDrawsEveryCardClipsItsWindowAndSurvivesAContextLoss)
{
    RunResult r = run(screenshotAt(30, "render") + "32 context-lost\n" + screenshotAt(60, "reloaded"), 61);
    auto lines = galleryLines(r.out);
    EXPECT_TRUE(hasLine(lines, "screen render")) << r.out; // the first screen of a fresh start

    Picture p = picture("render");
    ASSERT_EQ(p.width(), 640);
    ASSERT_EQ(p.height(), 1136);
    EXPECT_TRUE(isOrange(p.at(kRender.faceX, kRender.faceY)));
    for (Tab idle : { kCourt, kAnimate, kUpdate })
        EXPECT_TRUE(isDark(p.at(idle.faceX, idle.faceY)));
    // main.lua's court and its start marker stay in sight above the screen.
    EXPECT_TRUE(same(p.at(600, 40), kCourtGreen));
    EXPECT_TRUE(same(p.at(35, 45), kStartMarker));
    EXPECT_TRUE(same(p.at(10, 700), kFloor));

    struct Card {
        const char* what;
        int x0, y0, x1, y1;
        bool (*test)(const Rgb&);
        int atLeast;
    };
    const Card cards[] = {
        { "sheet sprites: ball", 25, 320, 313, 440,
            [](const Rgb& c) { return c.r > 180 && c.g > 70 && c.g < 150 && c.b < 70; }, 1500 },
        { "sheet sprites: star", 140, 340, 210, 410,
            [](const Rgb& c) { return c.r > 230 && c.g > 180 && c.b < 120; }, 300 },
        { "batch of tinted chips", 335, 310, 610, 440,
            [](const Rgb& c) {
                return std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b }) > 120;
            },
            3000 },
        { "clipped window's sprites", 348, 515, 594, 630, isWarm, 800 },
        { "outline of the TrueType label", 25, 715, 313, 770,
            [](const Rgb& c) { return c.r > 150 && c.g < 90 && c.b < 60; }, 200 },
        { "bitmap-font letters", 327, 725, 615, 780,
            [](const Rgb& c) { return c.r > 200 && c.g > 100 && c.b < 100; }, 400 },
        { "draw node's court lines", 327, 890, 615, 1025, isBright, 400 },
    };
    for (const Card& card : cards)
        EXPECT_GE(p.count(card.x0, card.y0, card.x1, card.y1, card.test), card.atLeast) << card.what;
    // Nothing of the window's content shows outside it.
    EXPECT_EQ(p.count(330, 515, 342, 630, isWarm), 0);
    EXPECT_EQ(p.count(601, 515, 612, 630, isWarm), 0);

    // After a GL context loss the window still shows its content on its own background.
    Picture reloaded = picture("reloaded");
    EXPECT_GE(reloaded.count(348, 515, 594, 630, isWarm), 800);
    EXPECT_GE(reloaded.count(348, 515, 594, 630,
                  [](const Rgb& c) {
                      return same(c, Rgb { 26, 51, 41 });
                  }),
        5000);
    EXPECT_GE(
        reloaded.count(140, 340, 210, 410, [](const Rgb& c) { return c.r > 230 && c.g > 180 && c.b < 120; }),
        300);
}

TEST_F(Gallery, WidgetsScreenDrawsEveryWidgetAndHearsTheirEvents)
{
    // Drag the strip to its end (far enough to clamp), then tap the Widgets tab.
    RunResult r = run(dragStripToEnd(2) + tap(12, kWidgets.x, kWidgets.y) + screenshotAt(150, "widgets")
            + "152 context-lost\n" + screenshotAt(170, "reloaded"),
        171);
    auto lines = galleryLines(r.out);
    EXPECT_TRUE(hasLine(lines, "screen widgets")) << r.out;
    EXPECT_TRUE(hasLine(lines, "widgets built")) << r.out;
    // The first animated climb ends, and the next one starts from the end handler.
    EXPECT_TRUE(hasLine(lines, "widgets bar reached 80")) << r.out;
    EXPECT_TRUE(hasLine(lines, "widgets bar reached 35")) << r.out;

    Picture p = picture("widgets");
    EXPECT_TRUE(isOrange(p.at(kWidgets.faceX, kWidgets.faceY)));
    EXPECT_TRUE(isDark(p.at(kWidgets.faceX - 154, kWidgets.faceY))); // Rosters, beside it
    struct Card {
        const char* what;
        int x0, y0, x1, y1;
        bool (*test)(const Rgb&);
        int atLeast;
    };
    const Card cards[] = {
        { "progress fills", 40, 350, 300, 470, isWarm, 1000 },
        { "countdown text", 340, 340, 600, 490, [](const Rgb& c) { return c.r > 200 && c.g > 150; }, 600 },
        { "stroked title's outline", 40, 590, 300, 645,
            [](const Rgb& c) { return c.r > 150 && c.g < 90 && c.b < 60; }, 150 },
        { "stroked title's text", 40, 590, 300, 645, isBright, 400 },
        { "spaced score", 340, 600, 600, 710,
            [](const Rgb& c) { return c.r > 200 && c.g > 100 && c.b < 100; }, 600 },
        { "radar blue corner", 60, 840, 300, 1030,
            [](const Rgb& c) { return c.b > 180 && c.r < 120 && c.g < 140; }, 30 },
        { "radar red corner", 60, 840, 300, 1030,
            [](const Rgb& c) { return c.r > 180 && c.g < 90 && c.b < 110; }, 30 },
        { "radar green corner", 60, 840, 300, 1030,
            [](const Rgb& c) { return c.g > 180 && c.r < 140 && c.b < 140; }, 30 },
        { "radar yellow corner", 60, 840, 300, 1030,
            [](const Rgb& c) { return c.r > 180 && c.g > 180 && c.b < 110; }, 30 },
        { "line node's chart", 340, 830, 610, 1030, isWarm, 300 },
    };
    for (const Card& card : cards)
        EXPECT_GE(p.count(card.x0, card.y0, card.x1, card.y1, card.test), card.atLeast) << card.what;
    // After a GL context loss the stroked labels are baked again and still show.
    Picture reloaded = picture("reloaded");
    EXPECT_GE(
        reloaded.count(40, 590, 300, 645, [](const Rgb& c) { return c.r > 150 && c.g < 90 && c.b < 60; }),
        150);
    EXPECT_GE(reloaded.count(40, 590, 300, 645, isBright), 400);
}

TEST_F(Gallery, TabsVisitEveryScreenAndTheAnimationObeysItsButtons)
{
    std::string input = tap(32, kAnimate.x, kAnimate.y) + screenshotAt(40, "anim") //
        + tap(42, kMirrorX, kAnimButtonY) + screenshotAt(50, "mirrored") //
        + tap(52, kTintX, kAnimButtonY) + screenshotAt(60, "tinted") //
        + tap(62, kUpdate.x, kUpdate.y) //
        + tap(112, kCourt.x, kCourt.y) + tap(115, 500, 800) + screenshotAt(140, "court");
    RunResult r = run(input, 200);
    auto lines = galleryLines(r.out);

    // Every screen was shown, in the order tapped.
    int at = find(lines, "screen render");
    for (const char* screen : { "screen anim", "screen update", "screen court" }) {
        int next = find(lines, screen, std::max(at, 0));
        EXPECT_GT(next, at) << screen << "\n" << r.out;
        at = next;
    }

    // The animation: the board stands on the right, moves to the left when mirrored and
    // turns orange when tinted.
    Picture anim = picture("anim");
    EXPECT_TRUE(isOrange(anim.at(kAnimate.faceX, kAnimate.faceY)));
    const int right0 = 385, right1 = 590, left0 = 50, left1 = 255, top = 340, bottom = 470;
    auto orangeBoard = [](const Rgb& c) { return c.r > 190 && c.g > 120 && c.g < 190 && c.b < 110; };
    EXPECT_GT(anim.count(right0, top, right1, bottom, isBright), 8000);
    EXPECT_LT(anim.count(left0, top, left1, bottom, isBright), 500);
    Picture mirrored = picture("mirrored");
    EXPECT_LT(mirrored.count(right0, top, right1, bottom, isBright), 500);
    EXPECT_GT(mirrored.count(left0, top, left1, bottom, isBright), 8000);
    Picture tinted = picture("tinted");
    EXPECT_LT(tinted.count(left0, top, left1, bottom, isBright), 500);
    EXPECT_GT(tinted.count(left0, top, left1, bottom, orangeBoard), 8000);

    // Its events, as they arrived: the sections play in turn, anchors on their frames.
    int bounce = find(lines, "anim anchor: bounce at frame 0 of dribble");
    int mirror = find(lines, "anim mirrored (setFlipX true)");
    int tint = find(lines, "anim tinted orange (setColor)");
    int dribbled = find(lines, "anim section ended: dribble (node 7)");
    int release = find(lines, "anim anchor: release at frame 0 of shoot");
    int swish = find(lines, "anim anchor: swish at frame 28 of shoot");
    int shot = find(lines, "anim section ended: shoot (node 7)");
    int cheer = find(lines, "anim anchor: cheer at frame 0 of cheer");
    EXPECT_GE(bounce, 0) << r.out;
    EXPECT_GT(mirror, bounce);
    EXPECT_GT(tint, mirror);
    EXPECT_GT(dribbled, bounce);
    EXPECT_GT(release, dribbled);
    EXPECT_GT(swish, release);
    EXPECT_GT(shot, swish);
    EXPECT_GT(cheer, shot);

    // The court tab hides the screens: main.lua's court shows through, and a tap on it
    // reaches main.lua's own touch layer, which moves its white ball there.
    Picture court = picture("court");
    EXPECT_TRUE(isOrange(court.at(kCourt.faceX, kCourt.faceY)));
    EXPECT_TRUE(same(court.at(10, 700), kCourtGreen));
    EXPECT_TRUE(same(court.at(500, 800), Rgb { 250, 250, 250 }));
}

TEST_F(Gallery, UpdateScreenDownloadsUnpacksAndShowsTheArchive)
{
    testsupport::NginxFixture nginx;
    ASSERT_TRUE(nginx.start()) << nginx.lastError();
    const std::string archive
        = fileText(std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery/assets/update.zip");
    ASSERT_FALSE(archive.empty());
    nginx.writeFile("packs/update.zip", archive);
    const std::string url = nginx.url("/packs/update.zip");

    // The download's events arrive when the worker and the server are done, one a frame:
    // the run goes on at the phone's pace until the screen lists what it unpacked.
    testsupport::RunningRunner runner;
    startPaced(runner, tap(5, kUpdate.x, kUpdate.y) + tap(10, kDownloadX, kDownloadY),
        { "COURTSIDE_UPDATE_URL=" + url }, "update");
    EXPECT_TRUE(runner.waitFor([](const std::string& out, const std::string&) {
        return out.find("gallery: update listed ") != std::string::npos
            || out.find("gallery: update error ") != std::string::npos;
    })) << runner.out();
    RunResult r = stop(runner);
    auto lines = galleryLines(r.out);

    // Every event of the download and the unpacking, then the files.
    EXPECT_TRUE(hasLine(lines, "update download " + url)) << r.out;
    EXPECT_TRUE(hasLine(lines, "update state downloadStart " + std::to_string(archive.size()))) << r.out;
    EXPECT_TRUE(hasLine(lines, "update state uncompressStart 4")) << r.out;
    EXPECT_TRUE(hasLine(lines, "update uncompressProgress 100% (4 / 4)")) << r.out;
    int success = find(lines, "update success");
    EXPECT_GT(success, find(lines, "update state uncompressDone 0"));
    EXPECT_GT(find(lines, "update listed 3 files"), success);
    const std::string unpacked = writable() + "/gameRes/gallery-update/";
    for (const char* name : { "manifest.txt", "banner.png", "notes.txt", "levels/court-2.json" })
        EXPECT_TRUE(fs::is_regular_file(unpacked + name)) << name;
    EXPECT_FALSE(fs::exists(writable() + "/gameRes/gallery-update.zip"));
    // The archive's banner, found through the search paths, is on screen.
    Picture update = picture("update");
    EXPECT_GT(
        update.count(30, 900, 610, 1030, [](const Rgb& c) { return c.b > 120 && c.r < 160 && c.g < 100; }),
        5000);
}

// The court screen over main.lua's court: dribbling actors that walk and a passer whose
// line moves leave trails, and the ring of player cards, which a drag turns one card on
// and a tap on the front card names.
TEST_F(Gallery, CourtScreenWalksItsActorsAndTurnsTheRing)
{
    const std::string drag = "100 down 320 960\n102 move 300 960\n104 move 260 960\n106 move 230 960\n"
                             "108 up 230 960\n";
    RunResult r = run(tap(2, kCourt.x, kCourt.y) + screenshotAt(60, "court-early") + drag + tap(140, 320, 960)
            + screenshotAt(199, "court-late"),
        200);
    auto lines = galleryLines(r.out);
    int shown = find(lines, "screen court");
    int front = find(lines, "court front Bo");
    int card = find(lines, "court card Bo");
    EXPECT_GE(shown, 0) << r.out;
    EXPECT_GT(front, shown) << r.out;
    EXPECT_GT(card, front) << r.out;

    Picture early = picture("court-early");
    Picture late = picture("court-late");
    // main.lua's court still shows around the actors.
    EXPECT_TRUE(same(early.at(10, 700), kCourtGreen));
    EXPECT_TRUE(isOrange(early.at(kCourt.faceX, kCourt.faceY)));
    // The walkers' balls in the band above the ring, at new places a little later, and more
    // of them once the passer's trail is out.
    auto ball = [](const Rgb& c) { return c.r > 150 && c.g > 50 && c.g < 130 && c.b < 70; };
    const int band0 = 230, band1 = 760;
    const int before = early.count(0, band0, 640, band1, ball);
    const int after = late.count(0, band0, 640, band1, ball);
    EXPECT_GT(before, 3000);
    EXPECT_GT(after, before + 3000);
    int moved = 0;
    for (int y = band0; y < band1; y += 2)
        for (int x = 0; x < 640; x += 2)
            moved += ball(early.at(x, y)) != ball(late.at(x, y));
    EXPECT_GT(moved, 1000);
    // Bo's card (tinted orange) stands in front after the drag: bottom centre.
    auto boTint = [](const Rgb& c) { return c.r > 200 && c.g > 150 && c.g < 200 && c.b > 90 && c.b < 150; };
    EXPECT_GT(late.count(280, 925, 360, 1040, boTint), 1500);
    EXPECT_LT(early.count(280, 925, 360, 1040, boTint), 200);
}

TEST_F(Gallery, UpdateScreenWithoutUrlOrWithAMissingArchive)
{
    struct Case {
        const char* what;
        bool serve; // a URL to a server that does not have the archive
    };
    for (Case c : { Case { "no URL", false }, Case { "missing archive", true } }) {
        SCOPED_TRACE(c.what);
        testsupport::NginxFixture nginx;
        std::vector<std::string> env;
        if (c.serve) {
            ASSERT_TRUE(nginx.start()) << nginx.lastError();
            env.push_back("COURTSIDE_UPDATE_URL=" + nginx.url("/packs/none.zip"));
        }
        fs::remove_all(writable());
        std::string input = tap(5, kUpdate.x, kUpdate.y) + tap(10, kDownloadX, kDownloadY);
        RunResult r;
        if (c.serve) {
            // The error comes once the server has answered: wait for it.
            testsupport::RunningRunner runner;
            startPaced(runner, input, env, "update");
            EXPECT_TRUE(runner.waitForOut("gallery: update error ")) << runner.out();
            r = stop(runner);
        } else {
            r = run(input + screenshotAt(60, "update"), 61, env);
        }
        auto lines = galleryLines(r.out);
        EXPECT_TRUE(hasLine(lines, "screen update")) << r.out;
        EXPECT_EQ(find(lines, "update success"), -1) << r.out;
        EXPECT_FALSE(fs::exists(writable() + "/gameRes/gallery-update"));
        Picture p = picture("update");
        if (!c.serve) {
            // The button stays dim and a tap on it starts nothing.
            EXPECT_EQ(find(lines, "update download"), -1) << r.out;
            EXPECT_FALSE(isOrange(p.at(kDownloadX - 60, kDownloadY - 18)));
        } else {
            EXPECT_GE(find(lines, "update download"), 0) << r.out;
            EXPECT_GT(find(lines, "update error "), 0) << r.out;
            // The button is there again for another try.
            EXPECT_TRUE(isOrange(p.at(kDownloadX - 60, kDownloadY - 18)));
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST_F(Gallery, ContextLossesFreeWhatTheyReplace)
{
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
    // Headless surfaces share one GL context, so each replayed loss used to leave every
    // texture, program and buffer of the old one behind: about 6 MB a loss. Then each loss's
    // new pbuffer (several MB of buffers at this size) left the freed one's memory resident:
    // some 20 MB over the first 40 losses. Memory is read at quiet frames after 60 losses
    // (the first few dozen warm the reload path up by a few MB, and the heap keeps up to
    // 32 MB of freed memory mapped for the frames to come) and after 150 more.
    std::string input;
    for (int i = 1; i <= 60; ++i)
        input += std::to_string(i) + " context-lost\n";
    input += screenshotAt(70, "warm");
    // A gap, so that the reading above is taken before the next losses start.
    for (int i = 130; i < 280; ++i)
        input += std::to_string(i) + " context-lost\n";
    input += screenshotAt(290, "more");
    testsupport::RunningRunner runner;
    startFast(runner, input);
    long warm = residentAfter(runner, "warm");
    long more = residentAfter(runner, "more");
    RunResult r = stop(runner);
    ASSERT_GT(warm, 0) << r.out << r.err;
    ASSERT_GT(more, 0) << r.out << r.err;
    // Under 100 KB a loss: some 20 KB a loss are still kept here, and a loaded machine moves
    // the heap's peak by a few MB; the faults above kept 500 KB to 6 MB a loss.
    EXPECT_LT(more - warm, 150 * 100) << "after 60 losses: " << warm << " KB, after 210: " << more << " KB";
    // And the game still draws after them.
    EXPECT_TRUE(hasLine(galleryLines(r.out), "screen render")) << r.out;
    EXPECT_TRUE(isOrange(picture("more").at(kRender.faceX, kRender.faceY)));
}

TEST_F(Gallery, MemoryStaysFlatOverALongRun)
{
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
    // The first screen animates its cards for ever. From frame 900 on (its textures,
    // glyphs and shader variants made) memory holds within a few MB: llvmpipe is
    // never more than two frames behind and the script collector is stepped every frame, so nothing here
    // builds up over more than a few frames, and a 30,000-frame run holds within 3 MB too.
    // The unfixed causes showed well within this run: frames queued ahead of llvmpipe's
    // threads (+17 MB by frame 7,200, +30 MB by 30,000) and the collector's ever longer
    // cycles (+5 MB by 7,200, +14 MB by 30,000).
    testsupport::RunningRunner runner;
    startFast(runner, screenshotAt(900, "warm") + screenshotAt(7200, "late"));
    long warm = residentAfter(runner, "warm");
    long late = residentAfter(runner, "late");
    RunResult r = stop(runner);
    ASSERT_GT(warm, 0) << r.out << r.err;
    ASSERT_GT(late, 0) << r.out << r.err;
    EXPECT_LT(late - warm, 3 * 1024) << "frame 900: " << warm << " KB, frame 7200: " << late << " KB";
}

TEST_F(Gallery, FramesQueueNoFurtherThanTwoAheadOfASlowRasteriser)
{
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer holds freed memory back on purpose";
    // One rasteriser thread draws slower than the main thread builds frames, as on a
    // loaded machine. A present that only flushed let the frames queue up in llvmpipe
    // and kept the memory of the most ever queued: 5 to 10 MB more from frame 900 to 2,400.
    testsupport::RunningRunner runner;
    startFast(runner, screenshotAt(900, "warm") + screenshotAt(2400, "late"), { "LP_NUM_THREADS=1" });
    long warm = residentAfter(runner, "warm");
    long late = residentAfter(runner, "late");
    RunResult r = stop(runner);
    ASSERT_GT(warm, 0) << r.out << r.err;
    ASSERT_GT(late, 0) << r.out << r.err;
    EXPECT_LT(late - warm, 3 * 1024) << "frame 900: " << warm << " KB, frame 2400: " << late << " KB";
}

TEST_F(Gallery, TabStripScrollsToTheListsScreenWhoseListsScrollUnderDrags)
{
    // The fifth tab lies beyond the strip's right edge: a drag brings it in, and a tap on
    // the strip that does not drag still picks a tab.
    const int listsX = 551; // where the Lists tab lands after the 200-point drag
    std::string input = drag(5, 500, 123, 300, 123, 4) + tap(12, listsX, 123)
        + screenshotAt(30, "lists")
        // The league table: up by 90 points (the first step only starts the drag), then
        // sideways by 120; the schedule up by 60.
        + drag(32, 320, 600, 320, 480, 4) + drag(40, 450, 500, 300, 500, 5) + drag(48, 150, 960, 150, 880, 4)
        + screenshotAt(70, "scrolled")
        // Render, now the strip's first whole tab: leaving the screen reports the lists.
        + tap(72, kCourt.x, 123)
        // Back to Lists, then a restart: the new start shows Lists with the strip scrolled
        // so that its tab is in sight.
        + tap(75, listsX, 123) + "80 restart\n" + screenshotAt(100, "restarted");
    RunResult r = run(input, 101);
    auto lines = galleryLines(r.out);
    EXPECT_TRUE(hasLine(lines, "screen lists")) << r.out;
    int second = find(lines, "main.lua started (start 2");
    EXPECT_GT(second, 0) << r.out;
    EXPECT_GT(find(lines, "screen lists", second), second) << r.out;
    EXPECT_TRUE(isOrange(picture("restarted").at(listsX - 43, 99)));
    EXPECT_TRUE(hasLine(lines, "lists table scrolled 90 down 50")) << r.out;
    EXPECT_TRUE(hasLine(lines, "lists schedule scrolled 60 down 0")) << r.out;

    auto brown = [](const Rgb& c) { return same(c, Rgb { 60, 40, 20 }); };
    auto ballOrange = [](const Rgb& c) { return c.r > 180 && c.g > 60 && c.g < 150 && c.b < 70; };
    Picture lists = picture("lists");
    EXPECT_TRUE(isOrange(lists.at(listsX - 43, 99))); // the Lists tab is the chosen one
    // The table's header row at the top of the view, across the frozen and sliding parts.
    EXPECT_GE(lists.count(40, 322, 600, 348, brown), 10000);
    EXPECT_EQ(lists.count(40, 290, 600, 316, brown), 0); // clipped above the view
    // The clip window shows its balls, and nothing of them outside it.
    EXPECT_GE(lists.count(340, 748, 604, 1024, ballOrange), 3000);
    EXPECT_EQ(lists.count(606, 748, 614, 1024, ballOrange), 0);
    EXPECT_EQ(lists.count(328, 1026, 616, 1034, ballOrange), 0);

    Picture scrolled = picture("scrolled");
    EXPECT_EQ(scrolled.count(40, 322, 600, 348, brown), 0); // the header scrolled out of sight
    EXPECT_EQ(scrolled.count(40, 290, 600, 316, brown), 0);
}

TEST_F(Gallery, RestartKeepsTheChosenScreenAndAddsAStartMarker)
{
    RunResult r = run(tap(5, kAnimate.x, kAnimate.y) + "20 restart\n" + screenshotAt(40, "restarted"), 41);
    auto lines = galleryLines(r.out);
    int second = find(lines, "main.lua started (start 2");
    EXPECT_GT(second, find(lines, "screen anim")) << r.out;
    EXPECT_GT(find(lines, "screen anim", second), second) << r.out;
    EXPECT_GE(find(lines, "anim anchor: bounce", second), 0) << r.out;

    Picture p = picture("restarted");
    EXPECT_TRUE(isOrange(p.at(kAnimate.faceX, kAnimate.faceY)));
    EXPECT_TRUE(isDark(p.at(kRender.faceX, kRender.faceY)));
    EXPECT_TRUE(same(p.at(35, 45), kStartMarker));
    EXPECT_TRUE(same(p.at(80, 45), kStartMarker));
}

TEST_F(Gallery, RostersScreenTapsInsertsRemovesAndPages)
{
    // The strip dragged to its end puts Rosters beside Widgets (three tabs before the last, Menus). Then: a
    // tap on the first card, Insert, a drag up the table, Remove (which reloads from the top), and a drag
    // that turns the team pages.
    const int rostersX = kWidgets.x - 154;
    const Rgb thumb { 86, 114, 173 };
    auto isThumb = [&](const Rgb& c) { return same(c, thumb); };
    std::string input = dragStripToEnd(2) + tap(14, rostersX, 123) + screenshotAt(38, "rosters")
        + tap(40, 130, 440) + tap(50, 110, 352) + drag(60, 300, 700, 300, 500, 8)
        + screenshotAt(76, "dragged") + tap(80, 272, 352) + drag(90, 500, 900, 300, 900, 5)
        + screenshotAt(115, "paged");
    RunResult r = run(input, 116);
    auto lines = galleryLines(r.out);
    EXPECT_TRUE(hasLine(lines, "screen rosters")) << r.out;
    EXPECT_TRUE(hasLine(lines, "rosters tapped 0 Bo Novak")) << r.out;
    EXPECT_TRUE(hasLine(lines, "rosters insert 46")) << r.out;
    EXPECT_TRUE(hasLine(lines, "rosters remove 45")) << r.out;
    EXPECT_TRUE(hasLine(lines, "rosters page 1")) << r.out;

    // The scroll bar's thumb starts at the top of its track and leaves it once the table
    // has been dragged up.
    EXPECT_GE(picture("rosters").count(596, 388, 602, 420, isThumb), 150);
    EXPECT_EQ(picture("dragged").count(596, 388, 602, 410, isThumb), 0);
    EXPECT_GE(picture("dragged").count(596, 420, 602, 480, isThumb), 150);
    // The second page dot is the orange one after the page turned.
    Picture paged = picture("paged");
    EXPECT_TRUE(isOrange(paged.at(281, 1015)));
    EXPECT_FALSE(isOrange(paged.at(255, 1015)));
}

TEST_F(Gallery, UnfoldScreenUnfoldsOneHeaderAtATimeAndPagesTheSeason)
{
    // One stroke of 600 points slides the Unfold tab (the sixth, at 786 on the strip)
    // to 186..332, whatever tabs follow it.
    const int unfoldX = 259;
    std::string input = drag(2, 620, 123, 20, 123, 6) + tap(12, unfoldX, 123) + tap(20, 300, 423) // Controls
        + drag(40, 500, 880, 100, 880, 6) // more than half a stage to the left: the next
        + screenshotAt(90, "unfolded") + tap(92, 300, 355) // Sound, which folds Controls
        + tap(130, 300, 880) // the stage shown
        + tap(150, kCourt.x, 123);
    RunResult r = run(input, 160);
    auto lines = galleryLines(r.out);
    int shown = find(lines, "screen unfold");
    ASSERT_GE(shown, 0) << r.out;
    int controls = find(lines, "unfold header 2", shown);
    EXPECT_GT(controls, shown) << r.out;
    EXPECT_GT(find(lines, "unfold header 1", controls), controls) << r.out;
    EXPECT_TRUE(hasLine(lines, "unfold stage page 2")) << r.out;
    EXPECT_TRUE(hasLine(lines, "unfold stage Regular season")) << r.out;
    EXPECT_TRUE(hasLine(lines, "unfold stage at page 2")) << r.out;

    // Controls' four sub-items show under it: the sub-item panels are dark, the headers
    // orange.
    Picture p = picture("unfolded");
    EXPECT_TRUE(isOrange(p.at(300, 407)));
    EXPECT_FALSE(isOrange(p.at(300, 464)));
    EXPECT_FALSE(isOrange(p.at(300, 614)));
    EXPECT_TRUE(isOrange(p.at(300, 675)));
}

} // namespace

namespace {

// The Scene screen: its panel comes from a compiled scene file, its buttons reach script
// functions, its entry timeline chains to the second, and the shaded dialog is modal.
TEST_F(Gallery, SceneScreenPlaysItsTimelinesAndOpensAModalDialog)
{
    constexpr int kReplayX = 190, kDetailsX = 450, kButtonY = 737, kCloseX = 320, kCloseY = 638;
    const auto panelBlue = [](const Rgb& c) { return c.b > c.r + 30 && c.b > 70; };
    // The Scene tab is the one before the last: drag the strip to its end first.
    const std::string input = dragStripToEnd(2) + tap(12, kScene.x, kScene.y) + screenshotAt(15, "entering")
        + screenshotAt(107, "scene") + tap(117, kReplayX, kButtonY) + tap(207, kDetailsX, kButtonY)
        + screenshotAt(212, "dialog") + tap(217, kReplayX, kButtonY) + tap(227, kCloseX, kCloseY)
        + screenshotAt(232, "closed");
    RunResult r = run(input, 237);
    const auto lines = galleryLines(r.out);
    EXPECT_TRUE(hasLine(lines, "screen scene")) << r.out;
    const std::vector<std::string> expected = { "scene timeline entry done", "scene timeline celebrate done",
        "scene replay 1", "scene timeline entry done", "scene timeline celebrate done", "scene dialog open",
        "scene dialog closed" };
    std::vector<std::string> scene;
    for (const auto& line : lines)
        if (line.rfind("scene ", 0) == 0)
            scene.push_back(line);
    EXPECT_EQ(scene, expected) << r.out; // the tap on Replay behind the dialog did nothing

    // Two frames in, the entry timeline has the panel low and faint; later it is in place.
    EXPECT_LT(picture("entering").count(60, 330, 580, 500, panelBlue), 1000);
    EXPECT_GE(picture("scene").count(60, 330, 580, 500, panelBlue), 50000);
    EXPECT_TRUE(same(picture("scene").at(10, 700), kFloor));
    const Rgb dimmed = picture("dialog").at(10, 700);
    EXPECT_LT(dimmed.g, kFloor.g - 10) << "the dialog dims the screen";
    EXPECT_TRUE(same(picture("closed").at(10, 700), kFloor));
}

} // namespace
