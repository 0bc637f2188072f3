/*
 * Builds shader programs in a headless context and proves them by drawing a coloured rectangle and
 * reading pixels back inside and outside it. The tests share one process-wide cache, so two of
 * them destroy the instance at the end to keep their changes from later tests. Other cases cover
 * reloading, the choice of a cheaper program for white quads, error reporting, and programs or
 * textures made while no context is current.
 */
#include "engine/renderer/ShaderCache.h"

#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/Quad.h"
#include "engine/renderer/Shaders.h"
#include "engine/renderer/Texture2D.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using testsupport::HeadlessGL;

// Two triangles covering (x0, y0)-(x1, y1) in world points, one colour per vertex.
void drawColouredRect(engine::GLProgram* program, float x0, float y0, float x1, float y1, const float rgba[4])
{
    // Corner order is lower left, lower right, upper left, upper right, which a triangle strip
    // needs to fill the rectangle; going round the outline instead would leave part of it
    // uncovered.
    const float positions[] = { x0, y0, x1, y0, x0, y1, x1, y1 };
    float colors[16];
    for (int i = 0; i < 16; ++i)
        colors[i] = rgba[i % 4];
    // The program has to be current before its uniforms are set, because glUniform calls act on
    // whichever program is in use.
    program->use();
    program->setUniformsForBuiltins();
    engine::gl::enableVertexAttribs(
        engine::gl::kVertexAttribFlagPosition | engine::gl::kVertexAttribFlagColor);
    // With no buffer bound, GL reads the two pointers below as addresses in client memory. A
    // buffer left bound by earlier drawing would turn them into offsets into that buffer. The
    // arrays are locals, which is enough because glDrawArrays reads them before it returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(engine::gl::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(engine::gl::kVertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

TEST(ShaderCache, BuiltInProgramsLinkAndPositionColourDrawsInWorldPoints)
{
    HeadlessGL gl(64, 64);
    REQUIRE_GL(gl);
    engine::ShaderCache& cache = engine::ShaderCache::getInstance();
    for (const char* key :
        { engine::kShaderPositionTextureColor, engine::kShaderPositionTextureColorAlphaTest,
            engine::kShaderPositionColor, engine::kShaderPositionTextureA8Color,
            engine::kShaderPositionUColor, engine::kShaderPositionTexture }) {
        // A program that failed to link could still be a non-null object, so the GL name is
        // checked as well as the pointer.
        engine::GLProgram* program = cache.programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_NE(program->getProgram(), 0u) << key;
    }
    EXPECT_EQ(cache.programForKey("NoSuchProgram"), nullptr);

    // Design of 32 x 32 points on a 64 x 64 frame: a point covers 2 x 2 pixels.
    gl.view()->setDesignResolutionSize(32, 32, engine::ResolutionPolicy::ShowAll);
    gl.beginFrame();
    // One and zero make the source replace what is in the frame, so the pixels read back are
    // exactly the vertex colour.
    engine::gl::blendFunc(GL_ONE, GL_ZERO);
    const float red[] = { 1, 0, 0, 1 };
    drawColouredRect(cache.programForKey("ShaderPositionColor"), 8, 4, 16, 12, red);
    EXPECT_TRUE(ENGINE_CHECK_GL_ERROR());
    // The rectangle from (8, 4) to (16, 12) in points covers pixels 16 to 31 across and 8 to 23
    // up. The first two reads take opposite corners inside it, the other three the pixels just
    // beyond its left, right and top edges.
    EXPECT_EQ(gl.pixel(16, 8), (engine::Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(31, 23), (engine::Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(15, 8), (engine::Color4B { 0, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(32, 8), (engine::Color4B { 0, 0, 0, 255 }));
    EXPECT_EQ(gl.pixel(16, 24), (engine::Color4B { 0, 0, 0, 255 }));
}

TEST(ShaderCache, ReloadKeepsProgramObjectsUsable)
{
    HeadlessGL gl(16, 16);
    REQUIRE_GL(gl);
    engine::ShaderCache& cache = engine::ShaderCache::getInstance();
    engine::GLProgram* before = cache.programForKey(engine::kShaderPositionColor);
    cache.reloadDefaultShaders();
    // Callers may hold a program pointer across a reload, so the cache must rebuild the same
    // object in place and not swap in a new one.
    EXPECT_EQ(cache.programForKey(engine::kShaderPositionColor), before);
    EXPECT_NE(before->getProgram(), 0u);
    gl.beginFrame();
    const float green[] = { 0, 1, 0, 1 };
    drawColouredRect(before, 0, 0, 16, 16, green);
    EXPECT_EQ(gl.pixel(8, 8), (engine::Color4B { 0, 255, 0, 255 }));
}

TEST(ShaderCache, ReloadBuildsAddedProgramsAgainFromTheirSources)
{
    HeadlessGL gl(16, 16);
    REQUIRE_GL(gl);
    engine::ShaderCache& cache = engine::ShaderCache::getInstance();
    auto* program = new engine::GLProgram();
    ASSERT_TRUE(
        program->initWithSources(engine::shaders::kPositionColorVert, engine::shaders::kPositionColorFrag));
    // Attribute locations take effect only when a program is linked, so they are set between
    // compiling the sources and linking. The uniform locations exist only after the link, so
    // updateUniforms follows it.
    program->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::gl::kVertexAttribPosition);
    program->addAttribute(engine::GLProgram::kAttributeNameColor, engine::gl::kVertexAttribColor);
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    cache.addProgram(program, "TestAddedProgram");
    // The pointer is used again below, so from here on the object lives by the reference the cache
    // holds.
    program->release();
    // As on a context loss: the program's GL name is gone.
    glDeleteProgram(program->getProgram());

    cache.reloadDefaultShaders();
    EXPECT_EQ(cache.programForKey("TestAddedProgram"), program);
    EXPECT_NE(program->getProgram(), 0u);
    // A location of zero or more shows that the uniforms were looked up again in the rebuilt
    // program; drawing needs them to place the rectangle.
    EXPECT_GE(program->getUniformLocation("u_MVPMatrix"), 0);
    gl.beginFrame();
    engine::gl::blendFunc(GL_ONE, GL_ZERO);
    const float blue[] = { 0, 0, 1, 1 };
    drawColouredRect(program, 0, 0, 16, 16, blue);
    EXPECT_EQ(gl.pixel(8, 8), (engine::Color4B { 0, 0, 255, 255 }));
}

TEST(ShaderCache, OnlyPlainTexturedQuadsOfOpaqueWhiteTakeTheTextureOnlyProgram)
{
    HeadlessGL gl(8, 8);
    REQUIRE_GL(gl);
    engine::ShaderCache& cache = engine::ShaderCache::getInstance();
    engine::GLProgram* colour = cache.programForKey(engine::kShaderPositionTextureColor);
    engine::GLProgram* textureOnly = cache.programForKey(engine::kShaderPositionTexture);
    engine::GLProgram* alphaTest = cache.programForKey(engine::kShaderPositionTextureColorAlphaTest);
    engine::Quad quads[3];
    // White at full opacity on every vertex makes the multiply by colour change nothing, which is
    // the condition for leaving it out.
    for (engine::Quad& q : quads)
        for (engine::QuadVertex* v : { &q.bl, &q.br, &q.tl, &q.tr })
            v->color = { 255, 255, 255, 255 };
    EXPECT_EQ(cache.programForQuads(colour, quads, 3), textureOnly);
    // Only the plain texture-times-colour program may be swapped. The alpha test discards pixels,
    // so it has to stay even for white quads, and an empty batch or a null program comes back as
    // it went in.
    EXPECT_EQ(cache.programForQuads(alphaTest, quads, 3), alphaTest);
    EXPECT_EQ(cache.programForQuads(colour, quads, 0), colour);
    EXPECT_EQ(cache.programForQuads(nullptr, quads, 3), nullptr);
    // Any channel of any vertex below 255 needs the multiply.
    for (std::uint8_t engine::Color4B::*channel :
        { &engine::Color4B::r, &engine::Color4B::g, &engine::Color4B::b, &engine::Color4B::a }) {
        engine::Quad tinted[3] = { quads[0], quads[1], quads[2] };
        // Only the last corner of the third quad is changed. A count of 3 must find it and keep
        // the colour program, while a count of 2 must stop before it and still choose the
        // texture-only one.
        tinted[2].tr.color.*channel = 254;
        EXPECT_EQ(cache.programForQuads(colour, tinted, 3), colour);
        EXPECT_EQ(cache.programForQuads(colour, tinted, 2), textureOnly);
    }

    // A game's own program under the built-in key is not known to be texture times colour.
    auto* own = new engine::GLProgram();
    // The alpha-test fragment source makes this program behave differently from the built-in whose
    // key it takes over below, so going by the key alone would pick a wrong replacement.
    ASSERT_TRUE(own->initWithSources(
        engine::shaders::kPositionTextureColorVert, engine::shaders::kPositionTextureColorAlphaTestFrag));
    own->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::gl::kVertexAttribPosition);
    own->addAttribute(engine::GLProgram::kAttributeNameColor, engine::gl::kVertexAttribColor);
    own->addAttribute(engine::GLProgram::kAttributeNameTexCoord, engine::gl::kVertexAttribTexCoords);
    ASSERT_TRUE(own->link());
    cache.addProgram(own, engine::kShaderPositionTextureColor);
    EXPECT_EQ(cache.programForQuads(own, quads, 3), own);
    EXPECT_EQ(cache.programForQuads(colour, quads, 3), colour);
    own->release();
    // Drops the cache with its replaced entry, so the next getInstance starts from the built-in
    // programs again.
    engine::ShaderCache::destroyInstance();
}

TEST(GLProgram, AcceptsAFragmentSourceWithItsOwnPrecision)
{
    HeadlessGL gl(8, 8);
    REQUIRE_GL(gl);
    auto* program = new engine::GLProgram();
    // The fragment source declares a default float precision itself, so the engine's handling of
    // precision must still leave a source that compiles.
    ASSERT_TRUE(program->initWithSources(engine::shaders::kPositionTextureColorVert,
        "precision mediump float; varying vec2 v_texCoord; uniform sampler2D u_texture; void main() { "
        "gl_FragColor = vec4(0, 0, 0, 0); }"));
    program->addAttribute("a_position", 0);
    program->addAttribute("a_texCoord", 2);
    EXPECT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_GE(program->getUniformLocation("u_MVPMatrix"), 0);
    program->release();
}

TEST(GLProgram, CompileErrorIsLoggedAndLinkFails)
{
    HeadlessGL gl(8, 8);
    REQUIRE_GL(gl);
    testsupport::LogCapture logs;
    auto* program = new engine::GLProgram();
    EXPECT_FALSE(program->initWithSources(engine::shaders::kPositionColorVert, "void main() { nonsense; }"));
    // Linking after a failed compile must report failure too, so a caller that checks only the
    // link result still notices.
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(logs.containsSubstring("GLProgram: cannot compile fragment shader"));
    program->release();
}

TEST(GLError, ReportsTheSourceLocation)
{
    HeadlessGL gl(8, 8);
    REQUIRE_GL(gl);
    testsupport::LogCapture logs;
    glEnable(0x1234); // not a capability: GL_INVALID_ENUM
    EXPECT_FALSE(engine::checkGLError("Sprite.cpp", 42));
    EXPECT_TRUE(logs.contains("OpenGL error 0x0500 in Sprite.cpp 42"));
    // The first check consumed the pending error, so the second finds none and reports success.
    EXPECT_TRUE(engine::checkGLError("Sprite.cpp", 43));
}

} // namespace

#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"

#include <EGL/egl.h>

namespace {

// Leaves the thread with no current GL context, as before any surface exists.
void releaseCurrentContext()
{
    // EGL gives no display when no context is current, and then there is nothing to release.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

TEST(ShaderCache, ProgramsMadeBeforeAnyContextBuildThemselvesWhenFirstUsed)
{
    {
        // The probe finds out whether a context can be had at all before the test goes on. It sits
        // in its own scope so that it is gone by the time the current context is released.
        HeadlessGL probe(4, 4);
        REQUIRE_GL(probe);
    }
    releaseCurrentContext();
    // A cache left by earlier tests holds programs already built in a context, so it has to go for
    // the next getInstance to fill one without any.
    engine::ShaderCache::destroyInstance();
    // A sprite made with no context in sight (a script creating one early) fills the cache.
    engine::Sprite* early = engine::Sprite::create();
    ASSERT_NE(early, nullptr);
    engine::GLProgram* program
        = engine::ShaderCache::getInstance().programForKey(engine::kShaderPositionColor);
    ASSERT_NE(program, nullptr);
    // A zero name means the object exists but nothing has been built in GL yet.
    EXPECT_EQ(program->getProgram(), 0u);

    HeadlessGL gl(16, 16);
    REQUIRE_GL(gl);
    gl.beginFrame();
    engine::gl::blendFunc(GL_ONE, GL_ZERO);
    const float blue[] = { 0, 0, 1, 1 };
    // The program gets its GL name on the way through this call, which uses it for the first time;
    // no reload is asked for.
    drawColouredRect(program, 0, 0, 16, 16, blue);
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(gl.pixel(8, 8), (engine::Color4B { 0, 0, 255, 255 }));

    // Textured sprites draw with the cache's programs too.
    testsupport::TempFolder dir;
    ASSERT_TRUE(testsupport::writeSolidPng(dir.file("red.png"), 4, 4, { 255, 0, 0, 255 }));
    engine::Sprite* sprite = engine::Sprite::create(dir.file("red.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(engine::Point(8, 8));
    sprite->visit();
    // This pixel was blue a moment ago, so red proves that the sprite drew over it.
    EXPECT_EQ(gl.pixel(8, 8), (engine::Color4B { 255, 0, 0, 255 }));
    engine::TextureCache::getInstance().removeAllTextures();
    // The programs not used here were never built; later tests get a cache made in a
    // context, as a process normally has.
    engine::ShaderCache::destroyInstance();
}

TEST(Texture2D, NoContextMeansNoTexture)
{
    {
        HeadlessGL probe(4, 4);
        REQUIRE_GL(probe);
    }
    releaseCurrentContext();
    auto* texture = new engine::Texture2D();
    // The same kind of call with null pixels succeeds when a context is current, so the failure
    // here comes from the lack of one and not from the missing data.
    EXPECT_FALSE(texture->initWithData(nullptr, engine::Texture2D::PixelFormat::RGBA8888, 4, 4));
    texture->release();
}

} // namespace
