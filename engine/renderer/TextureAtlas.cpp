/*
 * Keeps quads in a CPU array and copies them to GL buffers only when a draw needs them. Every edit
 * goes through m_quads and sets m_dirty; drawNumberOfQuads() calls uploadIfDirty(), which
 * recreates buffers from an earlier context, refills the indices when the capacity changes and
 * sends the vertices. The quad count never exceeds m_capacity, and both GL buffers are sized from
 * that. The GL calls sit in the draw path and the destructor, so an atlas can be filled before any
 * buffer exists.
 */
#include "engine/renderer/TextureAtlas.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

namespace engine {

namespace {
// 16383 quads use vertices 0 to 65531, which 16-bit indices can address.
constexpr unsigned kMaxQuadsPerDraw = 65536 / 4 - 1;
}

TextureAtlas* TextureAtlas::create(const std::string& textureFile, unsigned capacity)
{
    auto* atlas = new TextureAtlas();
    if (atlas->initWithFile(textureFile, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    // Nothing else holds the atlas yet, so it is deleted directly; the destructor copes with a
    // missing texture and missing buffers.
    delete atlas;
    return nullptr;
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, unsigned capacity)
{
    auto* atlas = new TextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

TextureAtlas::~TextureAtlas()
{
    if (m_texture)
        m_texture->release();
    GLuint buffers[2] = { m_vertexBuffer, m_indexBuffer };
    // Buffer names from a dead context may since have been given to other objects, so they are
    // deleted only while their own context lives.
    if ((m_vertexBuffer || m_indexBuffer) && gl::isContextGenerationAlive(m_bufferContext))
        glDeleteBuffers(2, buffers);
}

bool TextureAtlas::initWithFile(const std::string& textureFile, unsigned capacity)
{
    Texture2D* texture = TextureCache::getInstance().addImage(textureFile);
    return texture && initWithTexture(texture, capacity);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, unsigned capacity)
{
    if (!texture)
        return false;
    setTexture(texture);
    m_capacity = std::max(1u, capacity);
    m_quads.reserve(m_capacity);
    m_dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    // Retaining first keeps the texture alive when the same one is set again and the atlas holds
    // its last reference. Null is accepted, and drawing then does nothing.
    if (texture)
        texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
}

void TextureAtlas::ensureCapacity(unsigned needed)
{
    if (needed <= m_capacity)
        return;
    // Grows by about a third so that repeated appends seldom reallocate: a full atlas of 30 that
    // needs 31 goes to 41. The + 1 makes small capacities grow as well, 1 to 2.
    resizeCapacity(std::max(needed, m_capacity * 4 / 3 + 1));
}

void TextureAtlas::resizeCapacity(unsigned capacity)
{
    capacity = std::max(capacity, getTotalQuads());
    m_capacity = std::max(1u, capacity);
    m_quads.reserve(m_capacity);
    // The vertex buffer must be allocated again at the new size, and that happens only on the
    // dirty path of uploadIfDirty().
    m_dirty = true;
}

void TextureAtlas::updateQuad(const Quad& quad, unsigned index)
{
    // Index 5 in an atlas of 3 quads makes the count 6, with quads 3 and 4 zeroed.
    if (index >= m_quads.size()) {
        ensureCapacity(index + 1);
        m_quads.resize(index + 1);
    }
    m_quads[index] = quad;
    m_dirty = true;
}

void TextureAtlas::insertQuad(const Quad& quad, unsigned index)
{
    // Growth comes before begin() is taken below, because a reallocation would invalidate the
    // iterator.
    ensureCapacity(getTotalQuads() + 1);
    index = std::min(index, getTotalQuads());
    m_quads.insert(m_quads.begin() + index, quad);
    m_dirty = true;
}

void TextureAtlas::removeQuadAtIndex(unsigned index)
{
    if (index >= m_quads.size())
        return;
    m_quads.erase(m_quads.begin() + index);
    m_dirty = true;
}

void TextureAtlas::removeAllQuads()
{
    m_quads.clear();
    m_dirty = true;
}

void TextureAtlas::setTotalQuads(unsigned count)
{
    ensureCapacity(count);
    m_quads.resize(count);
    m_dirty = true;
}

void TextureAtlas::uploadIfDirty()
{
    if (m_vertexBuffer && m_bufferContext != gl::contextGeneration()) {
        // Made before a context loss: make them again and upload everything. A context that
        // lived on still holds the old ones.
        if (gl::isContextGenerationAlive(m_bufferContext)) {
            GLuint stale[2] = { m_vertexBuffer, m_indexBuffer };
            glDeleteBuffers(2, stale);
        }
        m_vertexBuffer = m_indexBuffer = 0;
        m_dirty = true;
    }
    if (!m_vertexBuffer) {
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        m_vertexBuffer = buffers[0];
        m_indexBuffer = buffers[1];
        // Zero matches no real capacity, so the code below fills the new index buffer and
        // allocates the vertex storage.
        m_indexedQuads = 0;
        m_uploadedCapacity = 0;
        m_bufferContext = gl::contextGeneration();
    }
    // A capacity of 20000 still needs indices for just 16383 quads, as larger draws are split.
    unsigned indexed = std::min(m_capacity, kMaxQuadsPerDraw);
    if (m_indexedQuads != indexed) {
        // Every chunk of quads reuses the same indices with its own vertex offset.
        std::vector<std::uint16_t> indices(static_cast<std::size_t>(indexed) * 6);
        for (unsigned i = 0; i < indexed; ++i) {
            // Two triangles share an edge: quad 2 has base 8 and gets 8, 9, 10 and 11, 10, 9.
            auto base = static_cast<std::uint16_t>(i * 4);
            std::uint16_t* p = &indices[static_cast<std::size_t>(i) * 6];
            p[0] = base;
            p[1] = static_cast<std::uint16_t>(base + 1);
            p[2] = static_cast<std::uint16_t>(base + 2);
            p[3] = static_cast<std::uint16_t>(base + 3);
            p[4] = static_cast<std::uint16_t>(base + 2);
            p[5] = static_cast<std::uint16_t>(base + 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
            indices.data(), GL_STATIC_DRAW);
        m_indexedQuads = indexed;
    }
    // Bound even when nothing changed, because the attribute pointers set by the caller refer to
    // whichever buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    if (!m_dirty)
        return;
    auto bytes = static_cast<GLsizeiptr>(m_quads.size() * sizeof(Quad));
    // Storage is allocated for the whole capacity, so adding quads within it later needs only the
    // glBufferSubData below.
    if (m_uploadedCapacity < m_quads.size() || m_uploadedCapacity != m_capacity) {
        glBufferData(
            GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity * sizeof(Quad)), nullptr, GL_DYNAMIC_DRAW);
        m_uploadedCapacity = m_capacity;
    }
    if (bytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_quads.data());
    m_dirty = false;
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(getTotalQuads(), 0);
}

void TextureAtlas::drawNumberOfQuads(unsigned count, unsigned start)
{
    if (start >= getTotalQuads())
        return;
    // The test above guarantees start is below the total, so the subtraction cannot wrap. With 10
    // quads, start 8 and count 5, two are drawn.
    count = std::min(count, getTotalQuads() - start);
    if (count == 0 || !m_texture)
        return;
    gl::bindTexture2D(m_texture->getName());
    uploadIfDirty();
    // uploadIfDirty() binds the index buffer only when it rebuilds it, so it is bound here for
    // every draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl::enableVertexAttribs(gl::kVertexAttribFlagPosColorTex);
    // The indices start from 0 for each chunk, so the attribute pointers move instead: 20000 quads
    // draw as 16383 from quad 0, then 3617 from quad 16383.
    while (count > 0) {
        unsigned chunk = std::min(count, kMaxQuadsPerDraw);
        auto offset = static_cast<std::uintptr_t>(start) * sizeof(Quad);
        glVertexAttribPointer(gl::kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
            reinterpret_cast<const void*>(offset + offsetof(QuadVertex, x)));
        glVertexAttribPointer(gl::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
            reinterpret_cast<const void*>(offset + offsetof(QuadVertex, color)));
        glVertexAttribPointer(gl::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
            reinterpret_cast<const void*>(offset + offsetof(QuadVertex, u)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(chunk * 6), GL_UNSIGNED_SHORT, nullptr);
        gl::incrementDrawCalls();
        count -= chunk;
        start += chunk;
    }
    // Client-side arrays elsewhere expect no buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace engine
