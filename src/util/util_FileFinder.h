#pragma once

#include "util/util_string8.h"
#include "util/util_stringArray.h"
#include "util/util_time.h"

#include <cstdint>
#include <dirent.h>

// Walks one directory: FindFirst lists it (unsorted, in the order the system returns the
// entries) and each FindNext reports the next entry other than "." and "..", filling the
// search record. Given a regular file, FindFirst fills the record from it instead.
class util_FileFinder {
public:
    static constexpr int kNameSize = 260;

    util_FileFinder() = default;
    ~util_FileFinder() { Close(); }
    util_FileFinder(const util_FileFinder&) = delete;
    util_FileFinder& operator=(const util_FileFinder&) = delete;

    bool FindFirst(const char* path);
    bool FindNext();
    bool IsDirectory() const { return m_directory; }
    void Close();

    // One time of path's record into time: type 1 last access, 2 last write, else
    // creation (the modification time: the file system keeps no creation time).
    bool GetFileTime(const char* path, util_time& time, unsigned char type);

    // 0 when path does not exist, 1 for a file, 2 for a directory.
    static int GetType(util_string8& path);
    // The base name in a path or URL: the text before the last "." (the last "&" with
    // byAmpersand) back to the nearest of % / = ? \.
    static util_string8& GetFileName(util_string8& text, util_string8& name, int byAmpersand);
    // There are no drives: both lists end up empty.
    static void GetDriverList(util_stringArray<util_string8>& list1, util_stringArray<util_string8>& list2);

    // The search record. Times are milliseconds since 1970.
    const char* GetName() const { return m_name; }
    const _XFILETIME& GetCreationTime() const { return m_creationTime; }
    const _XFILETIME& GetLastAccessTime() const { return m_lastAccessTime; }
    const _XFILETIME& GetLastWriteTime() const { return m_lastWriteTime; }
    uint32_t GetSizeHigh() const { return m_sizeHigh; }
    uint32_t GetSizeLow() const { return m_sizeLow; }

private:
    void fillRecord(const char* path, const char* name);

    _XFILETIME m_creationTime;
    _XFILETIME m_lastAccessTime;
    _XFILETIME m_lastWriteTime;
    uint32_t m_sizeHigh = 0;
    uint32_t m_sizeLow = 0;
    char m_name[kNameSize] = {};
    dirent** m_listing = nullptr;
    int m_index = 0;
    int m_count = 0;
    util_string8 m_base;
    bool m_directory = false;
};
