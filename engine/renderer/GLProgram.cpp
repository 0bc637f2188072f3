/*
 * Compiles, links and runs a shader program, and remembers enough to do it again. Sources and
 * attribute indices are stored as they are given; without a context, link and updateUniforms only
 * set flags, and the first use with a context replays them through realize. Uniform setters and
 * use draw the pending quads before they change anything. The program in use is tracked by the GL
 * state cache, so it is also switched and deleted through that cache.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/RenderMatrices.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <vector>

namespace engine {

GLProgram::~GLProgram()
{
    reset(false);
}

unsigned GLProgram::compile(unsigned type, const char* source)
{
    std::string text;
    // GLSL ES gives vertex shaders a default float precision but fragment shaders none, so only
    // the latter get this line.
    if (type == GL_FRAGMENT_SHADER && !std::strstr(source, "precision "))
        text = "precision mediump float;\n";
    text += source;
    GLuint shader = glCreateShader(type);
    const char* sources[] = { text.c_str() };
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed char, so the text is a valid empty string when GL has no log.
        std::vector<char> info(static_cast<std::size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(info.size()), nullptr, info.data());
        m_log = info.data();
        log("GLProgram: cannot compile %s shader: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
            m_log.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource)
{
    if (!vertexSource || !fragmentSource)
        return false;
    reset(false);
    m_vertexSource = vertexSource;
    m_fragmentSource = fragmentSource;
    if (!gl::hasCurrentContext()) {
        m_deferred = true;
        return true;
    }
    return rebuild();
}

void GLProgram::realize()
{
    // The flags are copied and cleared before building. link and updateUniforms then act at once,
    // the use call inside updateUniforms cannot come back here, and a failed build is not tried
    // again at each use.
    bool link = m_linkDeferred, update = m_updateDeferred;
    m_deferred = m_linkDeferred = m_updateDeferred = false;
    if (!rebuild())
        return;
    if (link && !this->link())
        return;
    if (update)
        updateUniforms();
}

bool GLProgram::rebuild()
{
    m_vertexShader = compile(GL_VERTEX_SHADER, m_vertexSource.c_str());
    m_fragmentShader = compile(GL_FRAGMENT_SHADER, m_fragmentSource.c_str());
    if (!m_vertexShader || !m_fragmentShader)
        return false;
    m_program = glCreateProgram();
    glAttachShader(m_program, m_vertexShader);
    glAttachShader(m_program, m_fragmentShader);
    // Attribute locations take effect only at link time, so the remembered ones are bound to the
    // new program object before it is linked.
    for (const auto& [name, index] : m_attributes)
        glBindAttribLocation(m_program, index, name.c_str());
    return true;
}

void GLProgram::addAttribute(const char* name, unsigned index)
{
    m_attributes[name] = index;
    if (m_program)
        glBindAttribLocation(m_program, index, name);
}

bool GLProgram::link()
{
    // True here means only that linking was put off; a later failure shows in the log and as a
    // program name of 0.
    if (!m_program && m_deferred) {
        m_linkDeferred = true;
        return true;
    }
    if (!m_program)
        return false;
    glLinkProgram(m_program);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    // The shaders are no longer needed once linked (or once linking failed).
    glDetachShader(m_program, m_vertexShader);
    glDetachShader(m_program, m_fragmentShader);
    glDeleteShader(m_vertexShader);
    glDeleteShader(m_fragmentShader);
    m_vertexShader = m_fragmentShader = 0;
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> info(static_cast<std::size_t>(length > 0 ? length : 1));
        glGetProgramInfoLog(m_program, static_cast<GLsizei>(info.size()), nullptr, info.data());
        m_log = info.data();
        log("GLProgram: cannot link: %s", m_log.c_str());
        // Deleted through the cache so that it forgets the name, which GL may give to another
        // program.
        gl::deleteProgram(m_program);
        m_program = 0;
        return false;
    }
    return true;
}

void GLProgram::updateUniforms()
{
    if (!m_program && m_deferred)
        m_updateDeferred = true;
    if (!m_program)
        return;
    m_mvpLocation = glGetUniformLocation(m_program, kUniformNameMVPMatrix);
    m_samplerLocation = glGetUniformLocation(m_program, kUniformNameSampler);
    // Linking resets uniforms to zero, so the matrix sent earlier no longer counts as uploaded.
    m_hasLastMVP = false;
    // glUniform calls act on the program in use, so this one must be made current before the
    // sampler is set.
    use();
    if (m_samplerLocation >= 0)
        glUniform1i(m_samplerLocation, 0);
}

void GLProgram::use()
{
    QuadBatch::flush();
    if (!m_program && m_deferred && gl::hasCurrentContext())
        realize();
    gl::useProgram(m_program);
}

void GLProgram::setUniformsForBuiltins()
{
    if (m_mvpLocation < 0)
        return;
    setUniformsForBuiltins(MatrixStack::currentMVP());
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelViewProjection)
{
    if (m_mvpLocation < 0)
        return;
    const float* mvp = modelViewProjection.m;
    // Uniform values stay with the program object while others are in use, so an equal matrix
    // needs no upload even after switching programs.
    if (m_hasLastMVP && std::memcmp(mvp, m_lastMVP, sizeof m_lastMVP) == 0)
        return;
    std::memcpy(m_lastMVP, mvp, sizeof m_lastMVP);
    m_hasLastMVP = true;
    glUniformMatrix4fv(m_mvpLocation, 1, GL_FALSE, mvp);
}

int GLProgram::getUniformLocation(const char* name) const
{
    return m_program ? glGetUniformLocation(m_program, name) : -1;
}

// The value goes to whichever program is in use, so call use on this one first; the same holds for
// the setters below. A location of -1 is ignored.
void GLProgram::setUniform1i(int location, int value)
{
    QuadBatch::flush();
    if (location >= 0)
        glUniform1i(location, value);
}

void GLProgram::setUniform1f(int location, float value)
{
    QuadBatch::flush();
    if (location >= 0)
        glUniform1f(location, value);
}

void GLProgram::setUniform4f(int location, float a, float b, float c, float d)
{
    QuadBatch::flush();
    if (location >= 0)
        glUniform4f(location, a, b, c, d);
}

void GLProgram::setUniformMatrix4(int location, const float* matrix)
{
    QuadBatch::flush();
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void GLProgram::reset(bool contextLost)
{
    // After a loss the old numbers may already name objects of the new context, so they are
    // dropped without being deleted.
    if (!contextLost) {
        if (m_vertexShader)
            glDeleteShader(m_vertexShader);
        if (m_fragmentShader)
            glDeleteShader(m_fragmentShader);
        if (m_program)
            gl::deleteProgram(m_program);
    }
    m_vertexShader = m_fragmentShader = m_program = 0;
    m_mvpLocation = m_samplerLocation = -1;
    m_hasLastMVP = false;
    // Sources and attributes are kept on purpose: rebuild needs them. It does not link, so link
    // and updateUniforms must follow.
    m_deferred = m_linkDeferred = m_updateDeferred = false;
}

} // namespace engine
