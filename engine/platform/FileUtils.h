#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Frees what the C allocator gave.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using FileData = std::unique_ptr<unsigned char, FreeDeleter>;

// Search paths, writable path, full-path resolution with a cache, and whole-file I/O.
// Main thread, except isFileExist, which may be called from any thread.
//
// fullPathForFilename(name): an absolute name comes back as it is. Otherwise each search
// path entry is tried in order (absolute entries as they are, relative ones under the
// resource root), joined to the name with one '/', then the resource root itself; the
// first existing file wins and is cached. A name found nowhere comes back unchanged.
class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    // The game folder that relative search paths resolve against ("" = working folder).
    void setResourceRoot(const std::string& root);
    std::string getResourceRoot() const;

    // Always ends with '/'; created when set or first read. Defaults to
    // "$HOME/.courtside/" (or the working folder's ".courtside/" without HOME).
    void setWritablePath(const std::string& path);
    std::string getWritablePath() const;

    // Replaces the list (and forgets cached full paths).
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }
    void addSearchPath(const std::string& path);

    std::string fullPathForFilename(const std::string& name);
    void purgeCachedEntries();

    // Thread-safe. Relative paths are taken against the resource root, then the package.
    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

    // The whole file (relative names through fullPathForFilename), with a zero byte after
    // the data that size does not count. Null when it cannot be read. Mode is an fopen
    // mode ("rb"); only reading modes make sense.
    FileData getFileData(const std::string& path, const char* mode, std::size_t* size);
    // The same buffer for C callers, who free() it.
    unsigned char* getFileDataRaw(const std::string& path, const char* mode, unsigned long* size);
    // "" when the file cannot be read.
    std::string getStringFromFile(const std::string& path);
    bool writeStringToFile(const std::string& data, const std::string& path);

    // Creates every missing folder of the path; true when it exists afterwards.
    bool createDirectory(const std::string& path);
    bool removeFile(const std::string& path);

    // Files that relative names can also come from (the application package). exists and
    // read get the relative name ("image/a.png"); read fills the bytes.
    struct PackageLookup {
        std::function<bool(const std::string& name)> exists;
        std::function<bool(const std::string& name, std::vector<unsigned char>& out)> read;
    };
    void setPackageLookup(PackageLookup lookup);

private:
    FileUtils();
    std::string joinUnderRoot(const std::string& relative) const;
    bool existsOnDiskOrPackage(const std::string& candidate, bool relative) const;

    mutable std::mutex m_mutex; // guards what isFileExist reads on other threads
    std::string m_resourceRoot;
    std::string m_writablePath;
    mutable bool m_writableCreated = false;
    std::vector<std::string> m_searchPaths;
    std::unordered_map<std::string, std::string> m_fullPathCache;
    PackageLookup m_package;
};

} // namespace engine
