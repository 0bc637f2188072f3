#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Mat4.h"

#include <string>
#include <unordered_map>

namespace engine {

// A linked GL program with the engine's built-in uniforms: u_MVPMatrix (projection times
// model-view, from the matrix stack) and u_texture (sampler on unit 0). Usage:
// initWithSources, addAttribute for each attribute, link, updateUniforms; then use and
// setUniformsForBuiltins before each draw. Made while no GL context is current (a sprite
// created before the window), the program keeps its sources and steps and builds itself
// at its first use with a context. Main (GL) thread only.
class GLProgram : public Ref {
public:
    static constexpr const char* kAttributeNamePosition = "a_position";
    static constexpr const char* kAttributeNameColor = "a_color";
    static constexpr const char* kAttributeNameTexCoord = "a_texCoord";
    static constexpr const char* kUniformNameMVPMatrix = "u_MVPMatrix";
    static constexpr const char* kUniformNameSampler = "u_texture";

    GLProgram() = default;
    ~GLProgram() override;

    // Compiles both stages. A source without its own default float precision gets one,
    // so desktop-style and ES-style sources both compile.
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    void addAttribute(const char* name, unsigned index);
    bool link();
    // Looks up the built-in uniforms and points the sampler at texture unit 0.
    void updateUniforms();

    // Flushes the pending merged quads first (QuadBatch): whoever takes a program next
    // draws after them.
    void use();
    // Uploads the current model-view-projection matrix.
    void setUniformsForBuiltins();
    // Uploads the given one (column-major, projection times model-view).
    void setUniformsForBuiltins(const Mat4& modelViewProjection);

    int getUniformLocation(const char* name) const;
    // Each flushes the pending merged quads first: they may be drawn with this program.
    void setUniform1i(int location, int value);
    void setUniform1f(int location, float value);
    void setUniform4f(int location, float a, float b, float c, float d);
    void setUniformMatrix4(int location, const float* matrix);

    unsigned getProgram() const { return m_program; }
    const std::string& getLog() const { return m_log; }

    // Drops the GL objects (after a context loss they are already gone) so that the
    // program can be built again from the same sources.
    void reset(bool contextLost);
    bool rebuild();

private:
    unsigned compile(unsigned type, const char* source);
    // Runs the steps that waited for a context.
    void realize();

    unsigned m_program = 0;
    unsigned m_vertexShader = 0;
    unsigned m_fragmentShader = 0;
    int m_mvpLocation = -1;
    int m_samplerLocation = -1;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    std::unordered_map<std::string, unsigned> m_attributes;
    std::string m_log;
    // Skips the upload when the same matrix was sent last time.
    float m_lastMVP[16] = {};
    bool m_hasLastMVP = false;
    bool m_deferred = false;
    bool m_linkDeferred = false;
    bool m_updateDeferred = false;
};

} // namespace engine
