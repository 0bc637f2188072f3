// The gallery's Menus screen, run headless at 640 x 1136 like the other gallery tests: the
// strip is dragged to its end, the Menus tab tapped, and then the carousel, the ring and
// the tab bar are used by touches; the printed lines and the screenshots show what each
// did.
#include "gallery/GalleryRun.h"

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using gallerytest::galleryLines;
using gallerytest::Picture;
using gallerytest::Rgb;
using gallerytest::RunResult;

bool near(const Rgb& p, Rgb want, int tolerance)
{
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance
        && std::abs(p.b - want.b) <= tolerance;
}

bool isOrange(const Rgb& p)
{
    return p.r > 200 && p.g > 90 && p.g < 160 && p.b < 80;
}

std::string moves(int frame, int x0, int y, int step, int count)
{
    std::ostringstream line;
    line << frame << " down " << x0 << " " << y << "\n";
    for (int i = 1; i <= count; ++i)
        line << frame + i << " move " << x0 + step * i << " " << y << "\n";
    line << frame + count + 1 << " up " << x0 + step * count << " " << y << "\n";
    return line.str();
}

std::string tap(int frame, int x, int y)
{
    std::ostringstream line;
    line << frame << " down " << x << " " << y << "\n" << frame + 1 << " up " << x << " " << y << "\n";
    return line.str();
}

class GalleryMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::HeadlessGL gl(16, 16);
        if (!gl.ok())
            GTEST_SKIP() << "no headless OpenGL ES 2 context";
    }

    RunResult run(const std::string& input, int frames)
    {
        std::ofstream(m_dir.file("input.txt"), std::ios::binary) << input;
        RunResult result
            = gallerytest::runGallery({ "--frames", std::to_string(frames), "--writable",
                                          m_dir.file("writable"), "--input", m_dir.file("input.txt") },
                m_dir.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("[LUA ERROR]"), std::string::npos) << result.err;
        return result;
    }
    std::string shotAt(int frame, const std::string& name) const
    {
        return std::to_string(frame) + " screenshot " + m_dir.file(name + ".png") + "\n";
    }
    Picture picture(const std::string& name) const
    {
        Picture p;
        EXPECT_TRUE(p.load(m_dir.file(name + ".png"))) << name;
        return p;
    }

    testsupport::TempFolder m_dir;
};

TEST_F(GalleryMenus, CarouselRingTabsLatticeAndStandsAnswerTouchesAndDraw)
{
    // The strip dragged fully left brings the last tab, Menus, to x 478..624.
    std::string input = moves(0, 620, 123, -200, 3) + moves(5, 620, 123, -200, 3) + tap(12, 551, 123)
        + shotAt(40, "menus")
        // The carousel (centre row y 351) dragged left by 70: the next page.
        + moves(50, 400, 351, -10, 7)
        // The ring (y 605) swiped right at 25 points a frame: it coasts to another mode.
        + moves(80, 250, 605, 25, 8)
        // The second tab.
        + tap(150, 170, 747)
        + shotAt(160, "tabs")
        // Long enough for the stands to recycle their first panel.
        + shotAt(640, "stands");
    RunResult r = run(input, 641);
    auto lines = galleryLines(r.out);
    auto has
        = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("screen menus")) << r.out;
    EXPECT_TRUE(has("menus page 2 Beach")) << r.out;
    EXPECT_TRUE(has("menus tab Roster")) << r.out;
    auto mode = std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("menus mode ", 0) == 0; });
    ASSERT_NE(mode, lines.end()) << r.out;
    EXPECT_NE(*mode, "menus mode 1 v 1") << "the swipe turned the ring to another mode";

    Picture menus = picture("menus");
    // Page 1: Classic in the left slot, Night large and dark blue in the centre.
    EXPECT_TRUE(near(menus.at(320, 330), Rgb { 38, 51, 115 }, 12)) << "Night at the centre";
    EXPECT_TRUE(isOrange(menus.at(60, 735))) << "the first tab starts selected";
    EXPECT_FALSE(isOrange(menus.at(150, 735)));

    Picture tabs = picture("tabs");
    EXPECT_TRUE(isOrange(tabs.at(150, 735))) << "Roster selected by the tap";
    EXPECT_FALSE(isOrange(tabs.at(60, 735)));
    // Beach (230, 204, 128) in the centre after the drag.
    EXPECT_TRUE(near(tabs.at(320, 330), Rgb { 229, 204, 127 }, 12)) << "Beach at the centre";

    // Lattice lines: the 267-point board from x 337 steps 44 points: lines at 381, 425,
    // 469; the cells between are board brown.
    auto dark = [](const Rgb& p) { return p.r < 150; };
    for (int x : { 381, 425, 469 })
        EXPECT_GT(tabs.count(x - 1, 880, x + 2, 881, dark), 0) << "lattice line at " << x;
    for (int x : { 360, 403, 447 })
        EXPECT_GT(tabs.at(x, 880).r, 180) << "board between the lines at " << x;

    // The stands cover their window at every moment, also after recycling.
    Picture stands = picture("stands");
    auto panelColour = [](const Rgb& p) {
        return near(p, { 120, 40, 40 }, 6) || near(p, { 40, 60, 120 }, 6) || near(p, { 40, 100, 60 }, 6)
            || near(p, { 230, 220, 200 }, 6);
    };
    EXPECT_EQ(stands.count(37, 1015, 603, 1016, panelColour), 603 - 37);
    EXPECT_GT(stands.count(37, 1015, 603, 1016,
                  [](const Rgb& p) {
                      return near(p, { 120, 40, 40 }, 6);
                  }),
        0)
        << "the first stand is back on the right";
}

} // namespace
