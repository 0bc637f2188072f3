#pragma once

namespace engine {

// Logs every pending GL error with the place that found it; true when there was none.
bool checkGLError(const char* file, int line);
// Discards pending GL errors, so a later check reports only what follows.
void clearGLErrors();

} // namespace engine

#define ENGINE_CHECK_GL_ERROR() ::engine::checkGLError(__FILE__, __LINE__)
