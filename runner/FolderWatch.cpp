/*
 * Turns the raw inotify stream into settled batches of changed paths. Since inotify does not
 * descend into subfolders, watchTree() adds one watch per folder and records it in m_folders,
 * which readEvents() uses to turn an event's descriptor back into a relative path. Both append to
 * m_pending and stamp m_lastChange; poll() drains the events first and hands the batch over once
 * that stamp is old enough. start() has to come first, as poll() returns nothing without a
 * descriptor.
 */
#include "runner/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace runner {

namespace {

// Far more folders than a game holds; a bound, so a mistaken root (/) is refused rather
// than walked for minutes.
constexpr std::size_t kMaxFolders = 4096;

constexpr std::uint32_t kFileEvents
    = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

// Editors' swap, backup and probe files are not the game's files.
bool isEditorLitter(const std::string& name)
{
    // Applies to folders as well, so a hidden one such as .git is skipped with everything below
    // it. The empty test comes first because name[0] and back() need a character.
    if (name.empty() || name[0] == '.' || name.back() == '~' || name == "4913")
        return true;
    auto endsWith = [&](const char* suffix) {
        std::size_t n = std::strlen(suffix);
        // The size test keeps the subtraction from wrapping for names shorter than the suffix.
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    return endsWith(".swp") || endsWith(".swx") || endsWith(".tmp");
}

std::string join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::string FolderWatch::start(const std::string& root, const std::string& ignored)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return std::string("cannot watch files: ") + std::strerror(errno);
    m_root = root;
    m_ignored = ignored;
    // Files present at the start are the baseline, so they are not reported.
    watchTree("", false);
    if (m_folders.empty())
        return "cannot watch " + root + ": " + std::strerror(errno);
    if (m_folders.size() >= kMaxFolders)
        return "cannot watch " + root + ": more than " + std::to_string(kMaxFolders) + " folders";
    return {};
}

void FolderWatch::watchTree(const std::string& folder, bool reportFiles)
{
    if (m_folders.size() >= kMaxFolders)
        return;
    std::string full = folder.empty() ? m_root : m_root + "/" + folder;
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a path through a symlink still
    // matches. Returning here leaves out the whole subtree.
    if (!m_ignored.empty() && std::filesystem::equivalent(full, m_ignored, ec))
        return;
    // The watch is added before the listing, so a file made in between shows up in one or both;
    // poll() drops the duplicate.
    int wd = inotify_add_watch(m_fd, full.c_str(), kFileEvents | IN_ONLYDIR);
    if (wd < 0)
        return;
    // A folder renamed inside the tree keeps its descriptor, so this overwrites the old path with
    // the new one.
    m_folders[wd] = folder;
    for (auto it = std::filesystem::directory_iterator(full, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isEditorLitter(name))
            continue;
        // Linked folders are not entered, which avoids cycles.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            watchTree(join(folder, name), reportFiles);
        } else if (reportFiles) {
            m_pending.push_back(join(folder, name));
            m_lastChange = std::chrono::steady_clock::now();
        }
    }
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Advances before any continue below. len includes the name's padding: "main.lua"
            // takes 16 bytes after the 16-byte header, so the step is 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto folder = m_folders.find(event->wd);
            if (event->mask & IN_IGNORED) {
                if (folder != m_folders.end())
                    m_folders.erase(folder);
                continue;
            }
            // Without a name the event concerns the watched folder itself.
            if (folder == m_folders.end() || event->len == 0)
                continue;
            std::string name(event->name);
            if (isEditorLitter(name))
                continue;
            std::string path = join(folder->second, name);
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                // A folder made (or moved in) after the start: its files count too.
                watchTree(path, true);
                continue;
            }
            if (event->mask & IN_ISDIR)
                continue;
            // A file just created is reported when it is written and closed.
            if ((event->mask & kFileEvents & ~std::uint32_t { IN_CREATE }) == 0)
                continue;
            m_pending.push_back(path);
            m_lastChange = std::chrono::steady_clock::now();
        }
    }
}

std::vector<std::string> FolderWatch::poll(std::chrono::steady_clock::duration quietTime)
{
    if (m_fd < 0)
        return {};
    readEvents();
    // Every new change restarts the wait: with 100 ms and changes at 0 and 60 ms, a poll at 120 ms
    // returns nothing and one at 160 ms returns both.
    if (m_pending.empty() || std::chrono::steady_clock::now() - m_lastChange < quietTime)
        return {};
    std::vector<std::string> changed;
    changed.swap(m_pending);
    std::sort(changed.begin(), changed.end());
    // unique() only removes neighbours, hence the sort.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

} // namespace runner
