/*
 * Resolves a script name through the search paths and loads its bytes; fullPath is set even when
 * the read fails, data only on success.
 */
#include "engine/script/lua/ScriptFiles.h"

#include "engine/platform/FileUtils.h"

namespace engine {

bool ScriptFiles::read(const std::string& name, std::string& fullPath, std::string& data)
{
    FileUtils* files = FileUtils::getInstance();
    fullPath = files->fullPathForFilename(name);
    std::size_t size = 0;
    FileData bytes = files->getFileData(fullPath, "rb", &size);
    if (!bytes)
        return false;
    data.assign(reinterpret_cast<const char*>(bytes.get()), size);
    return true;
}

} // namespace engine
