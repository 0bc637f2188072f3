/*
 * Draws into a texture through a framebuffer object and shows the result with a flipped child
 * sprite. Creation makes the texture, attaches it in makeFramebuffer and hands it to the sprite,
 * from which getTexture later fetches it. begin() saves the GL state it changes and pushes both
 * matrix stacks, and end() undoes that; clear() opens such a pair itself when none is open.
 * Pending quads are flushed before the framebuffer is switched, so they land in the target they
 * were drawn for.
 */
#include "engine/renderer/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprite/Sprite.h"

#include <GLES2/gl2.h>

namespace engine {

RenderTexture* RenderTexture::create(int width, int height)
{
    auto* target = new RenderTexture();
    if (target->initWithWidthAndHeight(width, height)) {
        target->autorelease();
        return target;
    }
    delete target;
    return nullptr;
}

RenderTexture::~RenderTexture()
{
    // A target destroyed inside a begin/end pair first gives back the saved framebuffer, viewport
    // and matrices, while its own framebuffer still exists to take the pending quads.
    if (m_drawing)
        end();
    if (Texture2D* texture = getTexture())
        texture->setReloadCallback(nullptr);
    if (m_framebuffer) {
        GLuint fbo = m_framebuffer;
        glDeleteFramebuffers(1, &fbo);
    }
}

bool RenderTexture::initWithWidthAndHeight(int width, int height)
{
    if (!Node::init())
        return false;
    float s = contentScaleFactor();
    // Points become whole pixels by truncation: 33 points at a scale of 1.5 are 49.5, so 49
    // pixels.
    int pw = static_cast<int>(static_cast<float>(width) * s);
    int ph = static_cast<int>(static_cast<float>(height) * s);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || maxSize <= 0 || pw > maxSize || ph > maxSize) {
        log("RenderTexture: cannot create a %d x %d target", width, height);
        return false;
    }
    auto* texture = new Texture2D();
    // What premultiplied sprites and labels blend into it stays premultiplied.
    if (!texture->initWithData(nullptr, Texture2D::PixelFormat::RGBA8888, pw, ph, true)) {
        texture->release();
        log("RenderTexture: cannot create a %d x %d target", width, height);
        return false;
    }
    if (!makeFramebuffer(texture->getName())) {
        texture->release();
        log("RenderTexture: cannot create a %d x %d target", width, height);
        return false;
    }
    m_pixelsWide = pw;
    m_pixelsHigh = ph;
    texture->setAntiAliasTexParameters();
    // The texture may outlive this target (a sprite made from it); the callback is
    // cleared when the target goes.
    texture->setReloadCallback([this] {
        // The old framebuffer is deleted only where its name survived the loss. Otherwise the
        // number is just forgotten, since in the new context it could belong to another object.
        if (m_framebuffer && gl::contextLossKeepsNames()) {
            GLuint fbo = m_framebuffer;
            glDeleteFramebuffers(1, &fbo);
        }
        m_framebuffer = 0;
        makeFramebuffer(getTexture()->getName());
    });
    m_sprite = Sprite::createWithTexture(texture);
    // Gives up the reference from new; from here on the texture is reached through m_sprite.
    texture->release();
    if (!m_sprite)
        return false;
    m_sprite->setFlipY(true);
    addChild(m_sprite);
    return true;
}

bool RenderTexture::makeFramebuffer(unsigned texture)
{
    QuadBatch::flush(); // the quads are meant for the framebuffer bound now
    // The binding found here is put back on success and failure alike, so making a target never
    // redirects the caller's drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = fbo != 0 && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // A new texture holds undefined pixels; start transparent.
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // On failure the new name is deleted and m_framebuffer is left as it was; it takes the name
    // only once the framebuffer is complete.
    if (!complete) {
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
        return false;
    }
    m_framebuffer = fbo;
    return true;
}

Texture2D* RenderTexture::getTexture() const
{
    return m_sprite ? m_sprite->getTexture() : nullptr;
}

void RenderTexture::begin()
{
    // A second begin() would overwrite the saved state with the target's own, so it is ignored and
    // the first end() closes the pair. Different targets can nest, as each keeps what it found,
    // provided they end in reverse order.
    if (m_drawing)
        return;
    m_drawing = true;
    QuadBatch::flush();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    m_oldScissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    // A clip rectangle of the screen means nothing inside the target.
    if (m_oldScissor)
        glDisable(GL_SCISSOR_TEST);

    float s = contentScaleFactor();
    MatrixStack::projection().push();
    // The extent is worked back from the truncated pixels, not from the requested points: 49
    // pixels at 1.5 give 32.67 points, so a point still covers exactly 1.5 pixels.
    MatrixStack::projection().load(Mat4::ortho(0.f, static_cast<float>(m_pixelsWide) / s, 0.f,
        static_cast<float>(m_pixelsHigh) / s, -1024.f, 1024.f));
    MatrixStack::modelView().push();
    MatrixStack::modelView().loadIdentity();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_pixelsWide, m_pixelsHigh);
}

void RenderTexture::end()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    QuadBatch::flush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFramebuffer));
    glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
    // begin() only switched the test off and left the scissor box alone, so enabling it again is
    // enough to bring the old clip back.
    if (m_oldScissor)
        glEnable(GL_SCISSOR_TEST);
    MatrixStack::modelView().pop();
    MatrixStack::projection().pop();
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    // Outside a pair the clear borrows one: begin() turns off the scissor test, which would
    // otherwise limit glClear to the clip rectangle. Inside a pair, the pair stays open for
    // further drawing.
    bool outside = !m_drawing;
    if (outside)
        begin();
    QuadBatch::flush();
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
    if (outside)
        end();
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    clear(r, g, b, a);
}

CapturedFrame RenderTexture::readPixels()
{
    // Also works between begin() and end(): quads still pending for the target are drawn before
    // its pixels are read.
    QuadBatch::flush();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    CapturedFrame frame = captureFramebuffer(m_pixelsWide, m_pixelsHigh);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return frame;
}

bool RenderTexture::saveToFile(const std::string& path)
{
    return writePng(path, readPixels());
}

} // namespace engine
