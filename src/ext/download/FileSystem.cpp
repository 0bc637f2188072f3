/*
 * Both queries ask stat, which follows symbolic links; a folder exists for pathExists yet gives -1
 * from fileSize.
 */
#include "ext/download/FileSystem.h"

#include <sys/stat.h>

namespace download {

bool pathExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

long long fileSize(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

} // namespace download
