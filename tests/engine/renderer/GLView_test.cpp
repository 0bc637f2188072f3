/*
 * Checks how GLView maps a design area in points onto a frame in pixels, and how drawing and
 * clipping follow from that mapping. The frame size and the design resolution give a scale and a
 * viewport, which touch conversion, scissor boxes and border images then use. The arithmetic tests
 * need only the view, while the others draw into a headless GL surface and read pixels back. The
 * view is a singleton, so tests that use it directly destroy it to start without old settings.
 */
#include "engine/renderer/GLView.h"

#include "engine/director/Director.h"

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::GLView;
using engine::ResolutionPolicy;
using testsupport::HeadlessGL;

namespace {

// One row of input and expected results. Frame and viewport are in pixels; design, visible size
// and visible origin are in points.
struct PolicyCase {
    const char* name;
    float frameW, frameH, designW, designH;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    engine::Rect viewport;
    engine::Size visible;
    engine::Point visibleOrigin;
};

// ShowAll takes the smaller of the two ratios and NoBorder the larger. For NoBorder, 320/640 is
// 0.5 and 640/960 is 2/3, so the scale is 2/3 and the viewport is 640 * 2/3 = 426.67 wide,
// starting at (320 - 426.67) / 2 = -53.33. The frame shows 320 / (2/3) = 480 points, starting at
// (640 - 480) / 2 = 80. The fixed policies keep one design side and fit the other to the frame:
// 600 wide or 1136 high.
const PolicyCase kPolicyCases[] = {
    // Taller frame than the design: bars above and below.
    { "ShowAllTall", 320, 640, 640, 960, ResolutionPolicy::ShowAll, 0.5f, 0.5f, { 0, 80, 320, 480 },
        { 640, 960 }, { 0, 0 } },
    // Wider frame: bars left and right.
    { "ShowAllWide", 800, 960, 640, 960, ResolutionPolicy::ShowAll, 1.f, 1.f, { 80, 0, 640, 960 },
        { 640, 960 }, { 0, 0 } },
    { "ExactFit", 320, 960, 640, 960, ResolutionPolicy::ExactFit, 0.5f, 1.f, { 0, 0, 320, 960 }, { 640, 960 },
        { 0, 0 } },
    // The design area overflows the frame vertically; the visible part is centred.
    { "NoBorder", 320, 640, 640, 960, ResolutionPolicy::NoBorder, 2.f / 3.f, 2.f / 3.f,
        { -53.3333f, 0, 426.6667f, 640 }, { 480, 960 }, { 80, 0 } },
    { "FixedHeight", 600, 960, 640, 960, ResolutionPolicy::FixedHeight, 1.f, 1.f, { 0, 0, 600, 960 },
        { 600, 960 }, { 0, 0 } },
    { "FixedWidth", 640, 1136, 640, 960, ResolutionPolicy::FixedWidth, 1.f, 1.f, { 0, 0, 640, 1136 },
        { 640, 1136 }, { 0, 0 } },
};

class GLViewPolicy : public ::testing::TestWithParam<PolicyCase> { };

TEST_P(GLViewPolicy, ScalesViewportAndVisibleArea)
{
    const PolicyCase& c = GetParam();
    // Starts without a design resolution from an earlier case.
    GLView::destroyInstance();
    GLView* view = GLView::getInstance();
    view->setFrameSize(c.frameW, c.frameH);
    view->setDesignResolutionSize(c.designW, c.designH, c.policy);
    EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4f);
    EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4f);
    engine::Rect vp = view->getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-3f);
    EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-3f);
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-3f);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-3f);
    EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 1e-3f);
    EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 1e-3f);
    EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-3f);
    EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-3f);
    GLView::destroyInstance();
}

// The name field becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Policies, GLViewPolicy, ::testing::ValuesIn(kPolicyCases),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GLView, VisibleSizeIsTheFrameSizeBeforeADesignResolution)
{
    GLView::destroyInstance();
    GLView* view = GLView::getInstance();
    view->setFrameSize(720, 1280);
    // Without a design resolution, one point is one pixel.
    EXPECT_EQ(view->getVisibleSize(), engine::Size(720, 1280));
    EXPECT_EQ(view->getVisibleOrigin(), engine::Point(0, 0));
    EXPECT_EQ(view->getWorldSize(), engine::Size(720, 1280));
    // The frame may change before the design is set (the surface size arrives late).
    view->setFrameSize(640, 1136);
    EXPECT_EQ(view->getVisibleSize(), engine::Size(640, 1136));
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll);
    // ShowAll shows the whole design area and no more, although the frame is 1136 pixels high.
    EXPECT_EQ(view->getVisibleSize(), engine::Size(640, 960));
    // A later frame size keeps the design resolution and recomputes the scale.
    view->setFrameSize(320, 480);
    // 320/640 and 480/960 are both 0.5, worked out again without another call to set the design.
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.5f);
    GLView::destroyInstance();
}

TEST(GLView, FramePixelToPointUndoesLetterboxAndFlipsY)
{
    GLView::destroyInstance();
    GLView* view = GLView::getInstance();
    view->setFrameSize(320, 640);
    view->setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll); // scale 0.5, bars of 80 px
    // Frame pixels count down from the top and points count up from the bottom. The result is x =
    // px / 0.5 and y = (640 - py - 80) / 0.5, so py = 80 gives 960 and py = 0 gives 1120.
    // Positions in the bars are not clamped.
    struct {
        float px, py, x, y;
    } cases[] = {
        { 0, 640 - 80, 0, 0 }, // bottom-left corner of the design area
        { 320, 80, 640, 960 }, // top-right corner
        { 160, 320, 320, 480 }, // centre
        { 0, 0, 0, 1120 }, // top bar lies above the design area
    };
    for (const auto& c : cases) {
        engine::Point p = view->convertFramePixelToPoint(c.px, c.py);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.px << "," << c.py;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.px << "," << c.py;
    }
    GLView::destroyInstance();
}

TEST(GLView, ScissorInPointsHonoursScaleAndViewportOffset)
{
    HeadlessGL gl(64, 128);
    REQUIRE_GL(gl);
    GLView* view = gl.view();
    // The ratios are 64/32 = 2 and 128/32 = 4, so the viewport is 64 x 64 pixels and starts at y =
    // 32.
    view->setDesignResolutionSize(32, 32, ResolutionPolicy::ShowAll); // scale 2, bars of 32 px
    gl.beginFrame();
    EXPECT_FALSE(view->isScissorEnabled());
    // Set directly in GL, which shows that the view reports the real state and not a flag of its
    // own.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    // In pixels, x is 4 * 2 = 8, y is 8 * 2 + 32 = 48, and the size is 20 x 12. GL counts y from
    // the bottom, as points do, so nothing is flipped.
    view->setScissorInPoints(4, 8, 10, 6);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 8);
    EXPECT_EQ(box[1], 32 + 16);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 12);
    EXPECT_EQ(view->getScissorRect(), engine::Rect(4, 8, 10, 6));

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The box covers x 8 to 27 and y 48 to 59. The first two pixels are its opposite corners; the
    // other three lie just outside its left, right and top edges.
    EXPECT_EQ(gl.pixel(8, 48), (engine::Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(27, 59), (engine::Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(7, 48), (engine::Color4B { 0, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(28, 48), (engine::Color4B { 0, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(8, 60), (engine::Color4B { 0, 0, 0, 255 }));

    // A box set directly in pixels is reported back in points.
    glScissor(32 + 0, 32 + 20, 8, 4);
    // The reverse mapping: 32 / 2 = 16, (52 - 32) / 2 = 10, and a size of 8/2 by 4/2.
    EXPECT_EQ(view->getScissorRect(), engine::Rect(16, 10, 4, 2));
    glDisable(GL_SCISSOR_TEST);
}

TEST(GLView, ScissorFromNaNOrHugePointsIsABoxGLCanHold)
{
    // Clip rectangles come from script-set sizes and positions: NaN, infinite and huge
    // values must give a box of non-negative size, never an overflowing one.
    HeadlessGL gl(64, 64);
    REQUIRE_GL(gl);
    GLView* view = gl.view();
    view->setDesignResolutionSize(32, 32, ResolutionPolicy::ShowAll); // scale 2
    gl.beginFrame();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y, w, h;
        bool empty; // nothing may be drawn
    };
    // The far edges explain the expected results. From -1e30 a size of 2e30 ends at 1e30 and
    // covers the surface, but a size of 1e30 ends at 0 and leaves nothing. Adding inf to -inf
    // gives NaN, which counts as empty, while inf from 0 covers all. A box starting at 1e30 lies
    // beyond the surface.
    const Case cases[] = {
        { nan, 0, 10, 10, true },
        { 0, nan, 10, 10, true },
        { 0, 0, nan, nan, true },
        { 0, 0, inf, inf, false },
        { -inf, -inf, inf, inf, true },
        { -1e30f, -1e30f, 2e30f, 2e30f, false },
        { -1e30f, -1e30f, 1e30f, 1e30f, true },
        { 1e30f, 1e30f, 10, 10, true },
        { 0, 0, 1e30f, 1e30f, false },
    };
    glEnable(GL_SCISSOR_TEST);
    for (const Case& c : cases) {
        view->setScissorInPoints(c.x, c.y, c.w, c.h);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        // GL rejects a negative width or height, so the size must be clamped before it gets there.
        EXPECT_GE(box[2], 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_GE(box[3], 0) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Clearing obeys the scissor box. It is opened here so that the black clear below wipes
        // the whole surface and no red is left for the next case.
        glScissor(0, 0, 64, 64);
        // One pixel is enough, because each box that isn't empty covers the middle of the surface.
        const bool red = gl.pixel(32, 32) == engine::Color4B { 255, 0, 0, 255 };
        EXPECT_EQ(red, !c.empty) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // What comes back can be intersected with a child's rectangle.
        engine::Rect back = view->getScissorRect();
        EXPECT_FALSE(std::isnan(back.size.width) || std::isnan(back.size.height));
        EXPECT_FALSE(std::isnan(back.origin.x) || std::isnan(back.origin.y));
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST(GLView, BeginFrameClearsWholeFrameAndEndFrameLeavesThePicture)
{
    HeadlessGL gl(32, 32);
    REQUIRE_GL(gl);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Paints the surface green, then leaves a box of one pixel active. If beginFrame cleared
    // through that box, the far corner would stay green.
    glEnable(GL_SCISSOR_TEST); // left on by a careless widget
    glScissor(0, 0, 1, 1);
    gl.beginFrame();
    EXPECT_EQ(gl.pixel(31, 31), (engine::Color4B { 0, 0, 0, 255 }));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 32);
    gl.view()->endFrame();
    // endFrame also leaves the test off, so a scissor can't leak into the next frame.
    EXPECT_FALSE(gl.view()->isScissorEnabled());
}

} // namespace

namespace {

TEST(GLView, BorderImageFillsOnlyTheLetterboxBorders)
{
    HeadlessGL gl(64, 128);
    REQUIRE_GL(gl);
    testsupport::TempFolder dir;
    // One solid colour, so stretching or repeating the small image over the bars can't change the
    // pixels read below.
    ASSERT_TRUE(testsupport::writeSolidPng(dir.file("border.png"), 4, 4, { 0, 0, 255, 255 }));
    GLView* view = gl.view();
    view->setDesignResolutionSize(32, 32, ResolutionPolicy::ShowAll); // design area y 32..96
    view->setBorderImage(dir.file("border.png"));
    gl.beginFrame();
    view->endFrame();
    const engine::Color4B blue { 0, 0, 255, 255 }, black { 0, 0, 0, 255 };
    // The design area covers rows 32 to 95. Rows 31 and 96 are the nearest border rows and must be
    // blue, while 32 and 95 are its own outer rows and must stay black.
    EXPECT_EQ(gl.pixel(0, 0), blue);
    EXPECT_EQ(gl.pixel(63, 31), blue);
    EXPECT_EQ(gl.pixel(10, 127), blue);
    EXPECT_EQ(gl.pixel(0, 32), black);
    EXPECT_EQ(gl.pixel(63, 95), black);
    EXPECT_EQ(gl.pixel(30, 96), blue);
}

TEST(GLView, MissingBorderImageDrawsNothingAndIsReportedOnce)
{
    HeadlessGL gl(32, 64);
    REQUIRE_GL(gl);
    // Created before the image is set, so a report made at that point is counted too.
    testsupport::LogCapture logs;
    GLView* view = gl.view();
    view->setDesignResolutionSize(32, 32, ResolutionPolicy::ShowAll);
    view->setBorderImage("/nonexistent/ios_background_default_di.jpg");
    // Three frames, because loading the image again in each one would report it three times.
    for (int frame = 0; frame < 3; ++frame) {
        gl.beginFrame();
        view->endFrame();
    }
    EXPECT_EQ(gl.pixel(0, 0), (engine::Color4B { 0, 0, 0, 255 }));
    int reports = 0;
    for (const auto& line : logs.lines())
        reports += line == "TextureCache: cannot load image /nonexistent/ios_background_default_di.jpg";
    EXPECT_EQ(reports, 1);
}

} // namespace

namespace {

TEST(GLView, DestroyingTheViewDetachesItFromTheDirector)
{
    GLView::destroyInstance();
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(GLView::getInstance());
    GLView::destroyInstance();
    // The director keeps only a plain pointer to the view. It has to be cleared when the view
    // goes, or it would dangle.
    EXPECT_EQ(director->getOpenGLView(), nullptr);
}

} // namespace
