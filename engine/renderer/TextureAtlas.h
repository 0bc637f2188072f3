#pragma once

#include "engine/base/Ref.h"
#include "engine/renderer/Quad.h"

#include <string>
#include <vector>

namespace engine {

class Texture2D;

// A growable array of quads sharing one texture, drawn together in one call. Retains the
// texture. Main (GL) thread only.
class TextureAtlas : public Ref {
public:
    static TextureAtlas* create(const std::string& textureFile, unsigned capacity);
    static TextureAtlas* createWithTexture(Texture2D* texture, unsigned capacity);
    TextureAtlas() = default;
    ~TextureAtlas() override;
    bool initWithFile(const std::string& textureFile, unsigned capacity);
    bool initWithTexture(Texture2D* texture, unsigned capacity);

    unsigned getTotalQuads() const { return static_cast<unsigned>(m_quads.size()); }
    unsigned getCapacity() const { return m_capacity; }
    Texture2D* getTexture() const { return m_texture; }
    void setTexture(Texture2D* texture);
    Quad* getQuads() { return m_quads.data(); }
    const Quad* getQuads() const { return m_quads.data(); }

    // Overwrites the quad at index. An index at or past the end extends the atlas (with
    // zero quads in between), growing the capacity as needed.
    void updateQuad(const Quad& quad, unsigned index);
    // Inserts before index (or appends), shifting the later quads up by one.
    void insertQuad(const Quad& quad, unsigned index);
    void removeQuadAtIndex(unsigned index);
    void removeAllQuads();
    // Sets the number of quads, zero-filling new ones.
    void setTotalQuads(unsigned count);
    // Never shrinks below the current quad count.
    void resizeCapacity(unsigned capacity);

    // All quads with the bound program and blend state; one draw call per 16383 quads
    // (the limit of 16-bit indices).
    void drawQuads();
    void drawNumberOfQuads(unsigned count, unsigned start = 0);

private:
    void ensureCapacity(unsigned needed);
    void uploadIfDirty();

    Texture2D* m_texture = nullptr;
    std::vector<Quad> m_quads;
    unsigned m_capacity = 0;
    unsigned m_vertexBuffer = 0;
    unsigned m_indexBuffer = 0;
    unsigned m_indexedQuads = 0; // quads the index buffer covers
    unsigned m_uploadedCapacity = 0;
    bool m_dirty = true;
    unsigned m_bufferContext = 0; // the GL context generation the buffers belong to
};

} // namespace engine
