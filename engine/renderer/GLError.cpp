#include "engine/renderer/GLError.h"

#include "engine/base/Log.h"

#include <GLES2/gl2.h>

namespace engine {

bool checkGLError(const char* file, int line)
{
    bool clean = true;
    // A lost context can report errors forever; a bounded loop keeps the log finite.
    for (int i = 0; i < 16; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        clean = false;
        log("OpenGL error 0x%04X in %s %d", error, file, line);
    }
    return clean;
}

void clearGLErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) { }
}

} // namespace engine
