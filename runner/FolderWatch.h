#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace runner {

// Watches a folder tree for changed files (Linux inotify, non-blocking), for --watch.
// An editor's save is several events in a row (a temporary file, a rename, a mode
// change), so changes are gathered until the tree has been quiet for a moment and then
// reported once. Main thread only.
class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches root and every folder below it, leaving out `ignored` (the writable folder
    // when it lies inside the game folder: the game's own writes are no edit). Empty
    // string on success, otherwise what went wrong.
    std::string start(const std::string& root, const std::string& ignored);

    // Reads what happened since the last call. Returns the changed paths (relative to the
    // root, sorted) once the tree has been quiet for quietTime after a change; empty
    // otherwise.
    std::vector<std::string> poll(std::chrono::steady_clock::duration quietTime);

private:
    // reportFiles: the folder appeared while watching, so the files already in it were
    // made before its watch existed and count as changed.
    void watchTree(const std::string& folder, bool reportFiles);
    void readEvents();

    int m_fd = -1;
    std::string m_root;
    std::string m_ignored;
    std::map<int, std::string> m_folders; // watch descriptor -> folder relative to the root
    std::vector<std::string> m_pending;
    std::chrono::steady_clock::time_point m_lastChange;
};

} // namespace runner
