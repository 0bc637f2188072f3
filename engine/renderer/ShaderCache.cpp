#include "engine/renderer/ShaderCache.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Shaders.h"

namespace engine {

namespace {
ShaderCache* s_instance = nullptr;
}

ShaderCache& ShaderCache::getInstance()
{
    if (!s_instance) {
        s_instance = new ShaderCache();
        s_instance->loadDefaultShaders();
    }
    return *s_instance;
}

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
    program->retain();
    auto it = m_programs.find(key);
    if (it != m_programs.end()) {
        it->second->release();
        it->second = program;
    } else {
        m_programs.emplace(key, program);
    }
}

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
    } else if (key == kShaderPositionUColor) {
        vert = shaders::kPositionUColorVert;
        frag = shaders::kPositionUColorFrag;
        attribs = gl::kVertexAttribFlagPosition;
    }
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
    for (const char* key : { kShaderPositionTextureColor, kShaderPositionTextureColorAlphaTest,
             kShaderPositionColor, kShaderPositionTextureA8Color, kShaderPositionUColor }) {
        GLProgram* program = programForKey(key);
        if (program) {
            buildDefault(program, key);
            continue;
        }
        program = new GLProgram();
        buildDefault(program, key);
        addProgram(program, key);
        program->release();
    }
}

void ShaderCache::reloadDefaultShaders()
{
    const auto isDefault = [](const std::string& key) {
        for (const char* name : { kShaderPositionTextureColor, kShaderPositionTextureColorAlphaTest,
                 kShaderPositionColor, kShaderPositionTextureA8Color, kShaderPositionUColor })
            if (key == name)
                return true;
        return false;
    };
    for (auto& [key, program] : m_programs)
        program->reset(!gl::contextLossKeepsNames());
    gl::invalidateStateCache();
    loadDefaultShaders();
    // Programs the game added (a widget's own shader) lost their GL names too: they are
    // built again from the sources they keep, so the nodes holding them draw on.
    for (auto& [key, program] : m_programs) {
        if (isDefault(key))
            continue;
        if (program->rebuild() && program->link())
            program->updateUniforms();
    }
}

} // namespace engine
