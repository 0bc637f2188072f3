#include "engine/renderer/GLStateCache.h"

#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

GLint boundTexture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

TEST(GLStateCache, SkipsRedundantCallsUntilInvalidated)
{
    testsupport::HeadlessGL gl(8, 8);
    REQUIRE_GL(gl);
    GLuint textures[2];
    glGenTextures(2, textures);
    engine::gl::invalidateStateCache();
    engine::gl::bindTexture2D(textures[0]);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[0]));
    // GL changed behind the cache's back (as after a context loss): the cache still
    // believes its own binding, so the call is skipped...
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    engine::gl::bindTexture2D(textures[0]);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[1]));
    // ...until it is invalidated.
    engine::gl::invalidateStateCache();
    engine::gl::bindTexture2D(textures[0]);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(textures[0]));

    // (GL_ONE, GL_ZERO) means no blending; anything else switches it on.
    engine::gl::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    engine::gl::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(dst, GL_ONE);

    // Exactly the flagged attributes end up enabled.
    engine::gl::enableVertexAttribs(engine::gl::kVertexAttribFlagPosColorTex);
    engine::gl::enableVertexAttribs(
        engine::gl::kVertexAttribFlagPosition | engine::gl::kVertexAttribFlagColor);
    GLint enabled[3];
    for (GLuint i = 0; i < 3; ++i)
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
    EXPECT_EQ(enabled[engine::gl::kVertexAttribPosition], GL_TRUE);
    EXPECT_EQ(enabled[engine::gl::kVertexAttribColor], GL_TRUE);
    EXPECT_EQ(enabled[engine::gl::kVertexAttribTexCoords], GL_FALSE);

    engine::gl::deleteTexture(textures[0]);
    engine::gl::deleteTexture(textures[1]);
    // A deleted name is forgotten: a new texture with the same name is bound for real.
    GLuint again = 0;
    glGenTextures(1, &again);
    glBindTexture(GL_TEXTURE_2D, 0);
    engine::gl::bindTexture2D(again);
    EXPECT_EQ(boundTexture(), static_cast<GLint>(again));
    engine::gl::deleteTexture(again);
}

} // namespace
