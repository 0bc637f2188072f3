#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace engine {

class GLProgram;
struct Quad;

// Keys of the built-in programs.
inline constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
inline constexpr const char* kShaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
inline constexpr const char* kShaderPositionColor = "ShaderPositionColor";
inline constexpr const char* kShaderPositionTextureA8Color = "ShaderPositionTextureA8Color";
inline constexpr const char* kShaderPositionUColor = "ShaderPositionUColor";
// The texture alone: what ShaderPositionTextureColor draws for opaque white vertices.
inline constexpr const char* kShaderPositionTexture = "ShaderPositionTexture";

// Programs by key; the cache retains each. The built-in programs are made on first use of
// the cache. Main (GL) thread only.
class ShaderCache {
public:
    static ShaderCache& getInstance();
    // Releases every program (tests, process exit); the next getInstance starts afresh.
    static void destroyInstance();

    GLProgram* programForKey(const std::string& key) const;
    void addProgram(GLProgram* program, const std::string& key);

    // The program that draws these quads exactly as program would, at less cost: for
    // ShaderPositionTextureColor and quads whose vertices are all opaque white,
    // ShaderPositionTexture (multiplying by 1.0 changes no pixel, and the rasteriser then
    // interpolates no colour: about a fifth of a sprite's fill cost on llvmpipe).
    // Otherwise program itself.
    GLProgram* programForQuads(GLProgram* program, const Quad* quads, std::size_t count) const;

    void loadDefaultShaders();
    // After a context loss: the old GL names are gone, so every cached program (built-in
    // or added) is compiled and linked again in place (objects holding them keep valid
    // pointers).
    void reloadDefaultShaders();

private:
    ShaderCache() = default;
    ~ShaderCache();
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;
    void buildDefault(GLProgram* program, const std::string& key);

    std::map<std::string, GLProgram*> m_programs;
    GLProgram* m_textureColor = nullptr; // the built-in programs, kept by loadDefaultShaders
    GLProgram* m_textureOnly = nullptr;
};

} // namespace engine
