#include "host/FileUtilEx.h"

#include "engine/platform/Folders.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Walks the folder open as dirFd and empties it. The walk works relative to folder
// descriptors instead of changing the working folder, so relative paths elsewhere in the
// process (and on other threads) keep resolving as they did.
void deleteContents(int dirFd, int indent)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        struct stat info;
        if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (std::string_view(name) == "." || std::string_view(name) == "..")
                continue;
            int childFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0)
                continue;
            deleteContents(childFd, indent + 4);
            unlinkat(dirfd(dir), name, AT_REMOVEDIR);
        } else {
            std::printf("%*s%s\n", indent, "", name);
            int result = unlinkat(dirfd(dir), name, 0);
            if (result != 0)
                std::printf("delete file failed. error is %d.\n", result);
        }
    }
    closedir(dir);
}

} // namespace

int FileUtilEx::deleteDirectory(const char* path, int indent)
{
    if (!path)
        return -1;
    int dirFd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    deleteContents(dirFd, indent);
    rmdir(path);
    return 0;
}

int FileUtilEx::createDirectory(const char* base, const char* sub)
{
    if (!base || !sub)
        return -1;
    const std::string baseFolder = base;
    // base itself is never made; each failure is printed and the walk goes on.
    engine::createFolderChain(baseFolder + "/" + sub, baseFolder.size(), 0777, engine::FolderFailure::CarryOn,
        [](const std::string& folder, int result) {
            std::printf("Create directory -- %s -- failed. error is %d.\n", folder.c_str(), result);
        });
    return 0;
}
