/*
 * Creates folder chains through the engine's helper and copies file names; CreateDir appends a
 * closing slash where needed and turns the helper's result into 0 or -1.
 */
#include "util/util_dir.h"

#include "engine/platform/Folders.h"

#include <cstring>
#include <string>

int CreateDir(const char* path)
{
    if (!path)
        return -1;
    std::string folders(path);
    if (folders.size() > 254)
        return -1;
    if (folders.empty() || folders.back() != '/')
        folders += '/';
    return engine::createFolderChain(folders, 0, 0700, engine::FolderFailure::Stop) ? 0 : -1;
}

void translateFileName(const char* src, char* dst)
{
    if (src && dst)
        std::strcpy(dst, src);
}
