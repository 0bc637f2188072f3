#pragma once

#include <string>

namespace engine {

// Script files as the script engine reads them: through the file search paths, so that a
// downloaded script shadows the packaged one.
class ScriptFiles {
public:
    // Resolves name and reads the whole file; false when it cannot be read.
    static bool read(const std::string& name, std::string& fullPath, std::string& data);
};

} // namespace engine
