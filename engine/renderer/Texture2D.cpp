/*
 * Turns decoded images, raw pixels and rendered text into GL textures, and rebuilds them after a
 * context loss. The init methods check their input, premultiply colour where it is still straight,
 * record the alpha and row-order flags and hand over to upload(). That creates the GL name on
 * first use, chooses between new and existing storage and ends in applyFilter(). reload() drops
 * the name and takes the same path again.
 */
#include "engine/renderer/Texture2D.h"

#include "engine/renderer/GLError.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/LiveTextures.h"
#include "engine/renderer/QuadBatch.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <vector>

namespace engine {

Texture2D::Texture2D()
{
    // Puts the texture in the list that TextureCache::reloadAllTextures() walks, so one that was
    // never cached is rebuilt too.
    registerLiveTexture(this);
}

Texture2D::~Texture2D()
{
    unregisterLiveTexture(this);
    if (m_name)
        gl::deleteTexture(m_name);
}

Size Texture2D::getContentSize() const
{
    // 200 pixels at a scale factor of 2 give 100 points. The factor is read on each call, so the
    // result follows a change of scale.
    float s = contentScaleFactor();
    return Size(static_cast<float>(m_pixelsWide) / s, static_cast<float>(m_pixelsHigh) / s);
}

bool Texture2D::initWithImage(const Image* image)
{
    if (!image || image->width() <= 0 || image->height() <= 0)
        return false;
    const std::uint8_t* src = image->data();
    std::vector<std::uint8_t> premultiplied(image->dataLength());
    // Adding 127 before the division rounds to nearest: colour 200 at alpha 128 gives 25727 / 255
    // = 100. The i + 3 bound leaves out an incomplete pixel at the end.
    for (std::size_t i = 0; i + 3 < premultiplied.size(); i += 4) {
        unsigned a = src[i + 3];
        premultiplied[i] = static_cast<std::uint8_t>((src[i] * a + 127) / 255);
        premultiplied[i + 1] = static_cast<std::uint8_t>((src[i + 1] * a + 127) / 255);
        premultiplied[i + 2] = static_cast<std::uint8_t>((src[i + 2] * a + 127) / 255);
        premultiplied[i + 3] = static_cast<std::uint8_t>(a);
    }
    m_premultipliedAlpha = true;
    m_topRowFirst = true;
    return upload(premultiplied.data(), PixelFormat::RGBA8888, image->width(), image->height());
}

// The caller's buffer holds premultiplied pixels afterwards; passing it in a second time would
// multiply by alpha twice and darken translucent pixels.
bool Texture2D::initWithStraightRgbaTopFirst(std::uint8_t* rgba, int pixelsWide, int pixelsHigh)
{
    if (!rgba || pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    const std::size_t length
        = static_cast<std::size_t>(pixelsWide) * static_cast<std::size_t>(pixelsHigh) * 4;
    for (std::size_t i = 0; i < length; i += 4) {
        unsigned a = rgba[i + 3];
        // At alpha 255 the formula below returns the colour unchanged, so opaque pixels need no
        // write.
        if (a == 255)
            continue;
        if (a == 0) { // most of a label: the space around its glyphs
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
            continue;
        }
        rgba[i] = static_cast<std::uint8_t>((rgba[i] * a + 127) / 255);
        rgba[i + 1] = static_cast<std::uint8_t>((rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = static_cast<std::uint8_t>((rgba[i + 2] * a + 127) / 255);
    }
    m_premultipliedAlpha = true;
    m_topRowFirst = true;
    return upload(rgba, PixelFormat::RGBA8888, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithPremultipliedRgbaTopFirst(const std::uint8_t* rgba, int pixelsWide, int pixelsHigh)
{
    if (!rgba || pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    m_premultipliedAlpha = true;
    m_topRowFirst = true;
    return upload(rgba, PixelFormat::RGBA8888, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithData(
    const void* data, PixelFormat format, int pixelsWide, int pixelsHigh, bool premultipliedAlpha)
{
    // Null data is let through on purpose: upload() then allocates storage without filling it.
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    m_premultipliedAlpha = premultipliedAlpha;
    m_topRowFirst = false;
    return upload(data, format, pixelsWide, pixelsHigh);
}

namespace {

// Stops at the first pixel that differs, which in most images is near the start.
bool allPixelsEqual(const std::uint8_t* pixels, std::size_t bytesPerPixel, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i)
        if (std::memcmp(pixels + i * bytesPerPixel, pixels, bytesPerPixel) != 0)
            return false;
    return true;
}

} // namespace

bool Texture2D::upload(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh)
{
    // Without a context the texture would keep the name 0 for good.
    if (!gl::hasCurrentContext())
        return false;
    // Stays 0 if the query sets nothing, and the size limit is then not applied.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (pixelsWide > maxSize || pixelsHigh > maxSize))
        return false;
    // Errors left by earlier GL calls would otherwise be taken for a failure of this upload by the
    // glGetError() below.
    clearGLErrors();
    // A pending draw of the old pixels must land first.
    QuadBatch::flushIfUsing(m_name);
    // Null data counts as not one colour, since the content is unknown. applyFilter() below reads
    // the flag, so it must be set first.
    m_oneColour = data
        && allPixelsEqual(static_cast<const std::uint8_t*>(data), format == PixelFormat::A8 ? 1u : 4u,
            static_cast<std::size_t>(pixelsWide) * static_cast<std::size_t>(pixelsHigh));
    // A later upload keeps the same name, so code that holds it sees the new pixels.
    if (!m_name) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_name = name;
    }
    gl::bindTexture2D(m_name);
    // Rows are tightly packed. With GL's default alignment of 4, an A8 row 5 pixels wide would be
    // read as 8 bytes and the image would skew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum glFormat = format == PixelFormat::A8 ? GL_ALPHA : GL_RGBA;
    // The members still describe the previous upload here, which is why they are assigned only
    // after this test.
    if (m_uploaded && data && pixelsWide == m_pixelsWide && pixelsHigh == m_pixelsHigh
        && format == m_format) {
        // The same storage again (a label's new text of the same size): no reallocation.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixelsWide, pixelsHigh, glFormat, GL_UNSIGNED_BYTE, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), pixelsWide, pixelsHigh, 0, glFormat,
            GL_UNSIGNED_BYTE, data);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_format = format;
    // GL's default minifying filter expects mipmaps, and without them the texture would not be
    // complete, so a filter is set on every upload.
    applyFilter();
    // After an error the flag stays false, and the next upload allocates storage anew instead of
    // writing into it.
    m_uploaded = glGetError() == GL_NO_ERROR;
    return m_uploaded;
}

void Texture2D::applyFilter()
{
    // The filter belongs to the texture, not to a draw, so quads already queued with it must be
    // drawn before it changes.
    QuadBatch::flushIfUsing(m_name);
    gl::bindTexture2D(m_name);
    // One colour samples the same either way, and the nearest texel costs the
    // rasteriser far less than four blended.
    GLint filter = m_antiAlias && !m_oneColour ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture2D::setAliasTexParameters()
{
    m_antiAlias = false;
    // Before the first upload only the flag is stored; upload() applies it later.
    if (m_name)
        applyFilter();
}

void Texture2D::setAntiAliasTexParameters()
{
    m_antiAlias = true;
    if (m_name)
        applyFilter();
}

bool Texture2D::reload()
{
    // After a real loss the old name died with the context, and deleting it could hit a
    // new object's name; a context that lived on still holds it.
    if (m_name && gl::contextLossKeepsNames())
        gl::deleteTexture(m_name);
    // A zero name makes upload() generate a new one, and the cleared flag forces a full
    // allocation.
    m_name = 0;
    m_uploaded = false;
    if (!m_filePath.empty()) {
        Image image;
        if (image.initWithImageFileThreadSafe(m_filePath) && initWithImage(&image))
            return true;
    }
    // Zero-filled pixels in the last size and format. A texture whose file failed to load gets
    // here too, so it still ends up with a valid name.
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(m_pixelsWide)
        * static_cast<std::size_t>(m_pixelsHigh) * (m_format == PixelFormat::A8 ? 1u : 4u));
    upload(blank.data(), m_format, m_pixelsWide, m_pixelsHigh);
    if (m_reloadCallback)
        m_reloadCallback();
    return m_filePath.empty();
}

} // namespace engine
