/*
 * Builds the built-in shader programs, keeps them and added ones by key, and compiles them again
 * after a context loss. getInstance creates the cache and loadDefaultShaders fills it through
 * buildDefault and addProgram. The map holds one reference to each program, while m_textureColor
 * and m_textureOnly are uncounted pointers into it, which programForQuads uses to pick the cheaper
 * program for untinted quads.
 */
#include "engine/renderer/ShaderCache.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Quad.h"
#include "engine/renderer/Shaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

ShaderCache* s_instance = nullptr;

constexpr const char* kDefaultKeys[] = { kShaderPositionTextureColor, kShaderPositionTextureColorAlphaTest,
    kShaderPositionColor, kShaderPositionTextureA8Color, kShaderPositionUColor, kShaderPositionTexture };

// Copies the colour bytes with memcpy, which avoids the aliasing and alignment trouble of a
// pointer cast. Byte order does not matter, as the caller only asks whether every bit is set.
std::uint32_t colourWord(const QuadVertex& v)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &v.color, sizeof word);
    return word;
}

// For 150 quads the blocks are 0 to 63, 64 to 127 and 128 to 149. One alpha of 254 clears a bit in
// its block's word, and the scan stops after that block. A count of zero yields true.
bool allOpaqueWhite(const Quad* quads, std::size_t count)
{
    // The four colour bytes of a vertex as one word: all of them ANDed stay all ones only
    // when every channel of every vertex is 255. Checked a block at a time so that a tinted
    // batch stops early without a branch per vertex.
    constexpr std::size_t kBlock = 64;
    for (std::size_t first = 0; first < count; first += kBlock) {
        const std::size_t end = std::min(count, first + kBlock);
        std::uint32_t all = ~std::uint32_t { 0 };
        for (std::size_t i = first; i < end; ++i)
            all &= colourWord(quads[i].bl) & colourWord(quads[i].br) & colourWord(quads[i].tl)
                & colourWord(quads[i].tr);
        if (all != ~std::uint32_t { 0 })
            return false;
    }
    return true;
}

} // namespace

ShaderCache& ShaderCache::getInstance()
{
    if (!s_instance) {
        s_instance = new ShaderCache();
        s_instance->loadDefaultShaders();
    }
    return *s_instance;
}

// Programs that are retained elsewhere outlive the cache, since only its own reference is
// released.
void ShaderCache::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

ShaderCache::~ShaderCache()
{
    for (auto& [key, program] : m_programs)
        program->release();
}

GLProgram* ShaderCache::programForKey(const std::string& key) const
{
    auto it = m_programs.find(key);
    return it == m_programs.end() ? nullptr : it->second;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key)
{
    if (!program)
        return;
    // Retained before the old entry is released, so adding the same program again under its key
    // cannot destroy it in between.
    program->retain();
    auto it = m_programs.find(key);
    if (it != m_programs.end()) {
        it->second->release();
        it->second = program;
    } else {
        m_programs.emplace(key, program);
    }
    // A game's program under a built-in key is not known to draw texture times colour.
    if (key == kShaderPositionTextureColor || key == kShaderPositionTexture)
        m_textureColor = m_textureOnly = nullptr;
}

// Starts from the textured, coloured program and changes only what the key needs, so an unknown
// key would get that program. Serves both new programs and ones being rebuilt in place.
void ShaderCache::buildDefault(GLProgram* program, const std::string& key)
{
    const char* vert = shaders::kPositionTextureColorVert;
    const char* frag = shaders::kPositionTextureColorFrag;
    unsigned attribs = gl::kVertexAttribFlagPosColorTex;
    if (key == kShaderPositionTextureColorAlphaTest) {
        frag = shaders::kPositionTextureColorAlphaTestFrag;
    } else if (key == kShaderPositionColor) {
        vert = shaders::kPositionColorVert;
        frag = shaders::kPositionColorFrag;
        attribs = gl::kVertexAttribFlagPosition | gl::kVertexAttribFlagColor;
    } else if (key == kShaderPositionTextureA8Color) {
        frag = shaders::kPositionTextureA8ColorFrag;
    } else if (key == kShaderPositionTexture) {
        vert = shaders::kPositionTextureVert;
        frag = shaders::kPositionTextureFrag;
        attribs = gl::kVertexAttribFlagPosition | gl::kVertexAttribFlagTexCoords;
    } else if (key == kShaderPositionUColor) {
        vert = shaders::kPositionUColorVert;
        frag = shaders::kPositionUColorFrag;
        attribs = gl::kVertexAttribFlagPosition;
    }
    // Attribute locations take effect only at link time, so they are bound between compiling and
    // linking. Uniform locations exist only after the link, so updateUniforms and the alpha
    // threshold follow it.
    program->initWithSources(vert, frag);
    program->addAttribute(GLProgram::kAttributeNamePosition, gl::kVertexAttribPosition);
    if (attribs & gl::kVertexAttribFlagColor)
        program->addAttribute(GLProgram::kAttributeNameColor, gl::kVertexAttribColor);
    if (attribs & gl::kVertexAttribFlagTexCoords)
        program->addAttribute(GLProgram::kAttributeNameTexCoord, gl::kVertexAttribTexCoords);
    program->link();
    program->updateUniforms();
    if (key == kShaderPositionTextureColorAlphaTest)
        program->setUniform1f(program->getUniformLocation("u_alpha_value"), 0.f);
}

void ShaderCache::loadDefaultShaders()
{
    for (const char* key : kDefaultKeys) {
        GLProgram* program = programForKey(key);
        // A program already under the key is rebuilt in the same object, so pointers held by nodes
        // stay valid after a reload.
        if (program) {
            buildDefault(program, key);
            continue;
        }
        program = new GLProgram();
        buildDefault(program, key);
        addProgram(program, key);
        // addProgram took a reference of its own, so the one from new is dropped and the cache is
        // left as the owner.
        program->release();
    }
    // Set after the loop, because addProgram clears both pointers when it stores either of these
    // two keys.
    m_textureColor = programForKey(kShaderPositionTextureColor);
    m_textureOnly = programForKey(kShaderPositionTexture);
}

// The comparison is by pointer, so only the built-in program itself is ever swapped; any other
// program comes back untouched and its vertices are not scanned.
GLProgram* ShaderCache::programForQuads(GLProgram* program, const Quad* quads, std::size_t count) const
{
    if (!program || program != m_textureColor || !m_textureOnly || count == 0 || !quads)
        return program;
    return allOpaqueWhite(quads, count) ? m_textureOnly : program;
}

void ShaderCache::reloadDefaultShaders()
{
    const auto isDefault = [](const std::string& key) {
        for (const char* name : kDefaultKeys)
            if (key == name)
                return true;
        return false;
    };
    // Every program drops its old GL state before any is built again, and the state cache is
    // invalidated in between, so nothing remembered from the lost context is matched against new
    // names.
    for (auto& [key, program] : m_programs)
        program->reset(!gl::contextLossKeepsNames());
    gl::invalidateStateCache();
    loadDefaultShaders();
    // Programs the game added (a widget's own shader) lost their GL names too: they are
    // built again from the sources they keep, so the nodes holding them draw on.
    for (auto& [key, program] : m_programs) {
        if (isDefault(key))
            continue;
        // Uniforms are looked up only when both steps succeed; a failure leaves that program out
        // and the loop goes on to the next.
        if (program->rebuild() && program->link())
            program->updateUniforms();
    }
}

} // namespace engine
