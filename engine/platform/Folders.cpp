/*
 * Creates the missing folders of a path from the outermost inwards, since mkdir makes only one
 * level at a time. The caller chooses whether a failure ends the walk or is only reported.
 */
#include "engine/platform/Folders.h"

#include <cerrno>
#include <sys/stat.h>

namespace engine {

namespace {

enum class Entry { Missing, Folder, Other };

// stat follows symbolic links, so a link to a folder counts as a folder.
Entry entryAt(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return Entry::Missing;
    return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
}

} // namespace

bool createFolderChain(const std::string& path, std::size_t from, unsigned mode, FolderFailure onFailure,
    const FolderFailureReport& report)
{
    bool allMade = true;
    std::string folder;
    // Each slash ends one prefix: "/a/b/" with from 0 skips the root, then handles "/a" and
    // "/a/b".
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (slash <= from)
            continue; // part of the given base, or the root
        folder.assign(path, 0, slash);
        const Entry entry = entryAt(folder);
        if (entry == Entry::Folder || (entry == Entry::Other && onFailure == FolderFailure::CarryOn))
            continue;
        if (entry == Entry::Missing) {
            if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0)
                continue;
            // Another thread or process may have made it a moment ago.
            if (errno == EEXIST && entryAt(folder) == Entry::Folder)
                continue;
        }
        allMade = false;
        if (report)
            report(folder, -1);
        if (onFailure == FolderFailure::Stop)
            return false;
    }
    return allMade;
}

bool createFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    // Only prefixes that end at a slash are created, so "a/b" needs one appended for "b" to be
    // made.
    const bool made = createFolderChain(path.back() == '/' ? path : path + "/", 0, mode, FolderFailure::Stop);
    return made && entryAt(path) == Entry::Folder;
}

} // namespace engine
