/*
 * Resolves file names against search paths, the resource root and an optional package, and reads
 * and writes whole files. Reads go through fullPathForFilename(), whose hits are cached by
 * requested name, so changes to the root, the search paths or the package empty that cache. If the
 * resolved name cannot be opened on disk, getFileData() asks the package for it. Writing, creating
 * and removing take the path as given, with no search.
 */
#include "engine/platform/FileUtils.h"

#include "engine/platform/Folders.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
FileUtils* s_instance = nullptr;

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withTrailingSlash(std::string path)
{
    // An empty path stays empty; adding a slash would turn it into the filesystem root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Exactly one '/' between the folder and the name.
std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    std::size_t start = 0;
    while (start < name.size() && name[start] == '/')
        ++start;
    // "res/" and "/img/a.png" give "res/img/a.png". The folder "/" is stripped to nothing and gets
    // its slash back below, so "a" becomes "/a".
    std::string result = folder;
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    result += '/';
    result.append(name, start, std::string::npos);
    return result;
}

std::string defaultWritablePath()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return withTrailingSlash(home) + ".courtside/";
    return ".courtside/";
}
}

FileUtils* FileUtils::getInstance()
{
    if (!s_instance)
        s_instance = new FileUtils();
    return s_instance;
}

void FileUtils::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

FileUtils::FileUtils()
    : m_writablePath(defaultWritablePath())
{
}

void FileUtils::setResourceRoot(const std::string& root)
{
    // Absolute, so that resolved names do not depend on the working folder later.
    std::string absolute = root;
    // An empty root stays empty and keeps meaning the working folder. If getcwd fails, the root
    // stays relative.
    if (!absolute.empty() && !isAbsolutePath(absolute)) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            absolute = join(cwd, absolute);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resourceRoot = absolute;
    m_fullPathCache.clear();
}

std::string FileUtils::getResourceRoot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resourceRoot;
}

void FileUtils::setWritablePath(const std::string& path)
{
    std::string folder = withTrailingSlash(path);
    createDirectory(folder);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writablePath = folder;
    // Spares getWritablePath() from creating the folder again.
    m_writableCreated = true;
}

std::string FileUtils::getWritablePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Callers create sub-folders in it and expect it to exist.
    if (!m_writableCreated) {
        m_writableCreated = true;
        // createDirectory() does not take m_mutex, so calling it with the lock held cannot
        // deadlock. The flag is set beforehand, so this is tried once.
        const_cast<FileUtils*>(this)->createDirectory(m_writablePath);
    }
    return m_writablePath;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    m_searchPaths = paths;
    m_fullPathCache.clear();
}

void FileUtils::addSearchPath(const std::string& path)
{
    m_searchPaths.push_back(path);
    m_fullPathCache.clear();
}

void FileUtils::purgeCachedEntries()
{
    m_fullPathCache.clear();
}

void FileUtils::setPackageLookup(PackageLookup lookup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_package = std::move(lookup);
    // Cached names may have come from the previous package.
    m_fullPathCache.clear();
}

std::string FileUtils::joinUnderRoot(const std::string& relative) const
{
    return m_resourceRoot.empty() ? relative : join(m_resourceRoot, relative);
}

// Callers hold m_mutex, so the package's exists function must not call back into methods that lock
// it. Search paths play no part: with search path "res" and only "res/a.png" under the root,
// "a.png" is not found here although fullPathForFilename() resolves it.
bool FileUtils::existsOnDiskOrPackage(const std::string& candidate, bool relative) const
{
    if (relative) {
        if (isRegularFile(joinUnderRoot(candidate)))
            return true;
        return m_package.exists && m_package.exists(candidate);
    }
    return isRegularFile(candidate);
}

std::string FileUtils::fullPathForFilename(const std::string& name)
{
    if (name.empty() || isAbsolutePath(name))
        return name;
    auto cached = m_fullPathCache.find(name);
    // A hit is not checked against the disk again; a file deleted since then keeps its old path
    // until the cache is cleared.
    if (cached != m_fullPathCache.end())
        return cached->second;

    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = [&](const std::string& result) {
        m_fullPathCache[name] = result;
        return result;
    };
    for (const std::string& entry : m_searchPaths) {
        if (isAbsolutePath(entry)) {
            std::string candidate = join(entry, name);
            if (isRegularFile(candidate))
                return found(candidate);
            // The package knows relative names only, so an absolute entry is tried on disk alone.
            continue;
        }
        // With root "/game", entry "res" and name "a.png", this tries "/game/res/a.png" on disk,
        // then "res/a.png" in the package.
        std::string relative = join(entry, name);
        if (isRegularFile(joinUnderRoot(relative)))
            return found(joinUnderRoot(relative));
        // Package entries have no path on disk; the relative name stands for them.
        if (m_package.exists && m_package.exists(relative))
            return found(relative);
    }
    if (isRegularFile(joinUnderRoot(name)))
        return found(joinUnderRoot(name));
    if (m_package.exists && m_package.exists(name))
        return found(name);
    // A miss is not cached, so a file that appears later is found by the next call.
    return name;
}

bool FileUtils::isFileExist(const std::string& path) const
{
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return existsOnDiskOrPackage(path, !isAbsolutePath(path));
}

bool FileUtils::isDirectoryExist(const std::string& path) const
{
    if (path.empty())
        return false;
    if (isAbsolutePath(path))
        return isDirectory(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    return isDirectory(joinUnderRoot(path));
}

FileData FileUtils::getFileData(const std::string& path, const char* mode, std::size_t* size)
{
    // Cleared first so that every failing return below reports size 0.
    if (size)
        *size = 0;
    if (path.empty())
        return nullptr;
    std::string full = fullPathForFilename(path);
    std::FILE* file = std::fopen(full.c_str(), mode ? mode : "rb");
    if (!file) {
        // Relative names may live in the package.
        PackageLookup package;
        {
            // The lookup is copied under the lock and used after it, so read may run long or call
            // back into this class.
            std::lock_guard<std::mutex> lock(m_mutex);
            package = m_package;
        }
        std::vector<unsigned char> bytes;
        if (isAbsolutePath(full) || !package.read || !package.read(full, bytes))
            return nullptr;
        // malloc matches the free() in FreeDeleter. The extra byte holds the terminator and makes
        // an empty file a non-null buffer, distinct from a failure.
        FileData data(static_cast<unsigned char*>(std::malloc(bytes.size() + 1)));
        if (!data)
            return nullptr;
        if (!bytes.empty())
            std::memcpy(data.get(), bytes.data(), bytes.size());
        data.get()[bytes.size()] = 0;
        if (size)
            *size = bytes.size();
        return data;
    }
    std::vector<unsigned char> bytes;
    unsigned char block[16384];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // The error state must be read before fclose ends the stream. After a read error the bytes
    // gathered so far are dropped, not returned as a shorter file.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return nullptr;
    FileData data(static_cast<unsigned char*>(std::malloc(bytes.size() + 1)));
    if (!data)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(data.get(), bytes.data(), bytes.size());
    data.get()[bytes.size()] = 0;
    if (size)
        *size = bytes.size();
    return data;
}

unsigned char* FileUtils::getFileDataRaw(const std::string& path, const char* mode, unsigned long* size)
{
    std::size_t length = 0;
    FileData data = getFileData(path, mode, &length);
    if (size)
        *size = static_cast<unsigned long>(length);
    // Ownership passes to the caller; on failure this is null and the size is 0.
    return data.release();
}

std::string FileUtils::getStringFromFile(const std::string& path)
{
    std::size_t size = 0;
    FileData data = getFileData(path, "rb", &size);
    if (!data)
        return {};
    // Passing the size keeps zero bytes inside the data. An empty file and an unreadable one both
    // give "".
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// Replaces an existing file's contents. The folder must already exist, and a relative path is
// taken from the working folder.
bool FileUtils::writeStringToFile(const std::string& data, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It stands first
    // in the condition so that the file is closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

bool FileUtils::createDirectory(const std::string& path)
{
    return createFolders(path, 0755);
}

bool FileUtils::removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

} // namespace engine
