/*
 * Keeps one process-wide reader on a zip archive and serves whole entries from it by name. Opening
 * walks the archive once and stores the positions of files below assets/, so hasEntry needs just
 * the map and readEntry can jump straight to its entry. The public functions take the mutex before
 * touching the shared state, and the helpers ending in Locked expect it to be held already. A call
 * to setPath, even with null or a path that fails, keeps openDefault from trying the environment
 * later.
 */
#include "util/util_package.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unzip.h>

namespace {

constexpr const char* kAssets = "assets/";
constexpr unsigned long kMaxEntrySize = 1ul << 30; // refuse what no asset can be

struct Package {
    std::mutex mutex;
    unzFile zip = nullptr;
    // Set by an attempt, not by success, so openDefault does not retry a failed or missing path.
    bool tried = false;
    std::unordered_map<std::string, unz64_file_pos> entries; // by name below assets/
};

Package& package()
{
    static Package* shared = new Package(); // lives for the process, like the phone's reader
    return *shared;
}

void closeLocked(Package& p)
{
    if (p.zip)
        unzClose(p.zip);
    p.zip = nullptr;
    // The positions belong to the closed archive and mean nothing in another one.
    p.entries.clear();
}

bool openLocked(Package& p, const char* path)
{
    closeLocked(p);
    p.tried = true;
    if (!path || !*path)
        return false;
    unzFile zip = unzOpen64(path);
    if (!zip)
        return false;
    // Index the entries once: look-ups are then a hash probe instead of a walk.
    size_t prefix = std::strlen(kAssets);
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        size_t length = std::strlen(name);
        if (std::strncmp(name, kAssets, prefix) != 0 || length == prefix || name[length - 1] == '/')
            continue; // outside the assets, or a folder entry
        unz64_file_pos pos;
        // "assets/a/b.png" is stored as "a/b.png". Of two entries with the same name, emplace
        // keeps the first.
        if (unzGetFilePos64(zip, &pos) == UNZ_OK)
            p.entries.emplace(name + prefix, pos);
    }
    p.zip = zip;
    return true;
}

bool acceptableName(const char* name)
{
    if (!name || !*name)
        return false;
    std::string n(name);
    size_t start = 0;
    // Tests each part between slashes as a whole: "a/../b" is refused at its second part, while
    // "a..b" passes.
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos)
            end = n.size();
        if (n.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

namespace util_package {

bool setPath(const char* path)
{
    Package& p = package();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!path) {
        closeLocked(p);
        p.tried = true;
        return false;
    }
    return openLocked(p, path);
}

void openDefault()
{
    Package& p = package();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.tried)
        openLocked(p, std::getenv("COURTSIDE_PACKAGE"));
}

bool isOpen()
{
    Package& p = package();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.zip != nullptr;
}

bool hasEntry(const char* name)
{
    if (!acceptableName(name))
        return false;
    Package& p = package();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.zip && p.entries.count(name) != 0;
}

bool readEntry(const char* name, util_string8& content)
{
    content.Empty();
    if (!acceptableName(name))
        return false;
    Package& p = package();
    // Held until the entry is closed, because the zip handle has a single current file that a
    // second reader would move.
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.zip)
        return false;
    auto it = p.entries.find(name);
    if (it == p.entries.end())
        return false;
    unz64_file_pos pos = it->second;
    unz_file_info64 info;
    if (unzGoToFilePos64(p.zip, &pos) != UNZ_OK
        || unzGetCurrentFileInfo64(p.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || info.uncompressed_size > kMaxEntrySize || unzOpenCurrentFile(p.zip) != UNZ_OK)
        return false;
    // Fits an int, since kMaxEntrySize is 2^30.
    int size = static_cast<int>(info.uncompressed_size);
    bool ok = content.SetLength(size);
    int done = 0;
    while (ok && done < size) {
        int n = unzReadCurrentFile(p.zip, content.GetBuffer() + done, static_cast<unsigned>(size - done));
        // Zero means the data ended before the declared size, which fails the read just as a
        // negative error code does.
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // Closing reports a CRC mismatch once the whole entry was read.
    if (unzCloseCurrentFile(p.zip) != UNZ_OK)
        ok = false;
    if (!ok)
        content.Empty();
    return ok;
}

} // namespace util_package
