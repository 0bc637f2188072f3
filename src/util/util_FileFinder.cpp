/*
 * Turns stat and scandir results into one search record that the getters expose. FindFirst
 * releases any earlier listing, then either loads a directory's entries or records a single
 * regular file; FindNext steps through the loaded entries, overwriting the same record each time,
 * so a caller must copy what it wants to keep before moving on. Close frees the listing, while the
 * record itself stays readable. GetFileTime runs on FindFirst and therefore ends a walk in
 * progress on the same object.
 */
#include "util/util_FileFinder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Splits whole milliseconds over two 32-bit halves, dropping the rest of the nanoseconds: 5 s and
// 7,900,000 ns give 5007 in the low half and 0 in the high.
_XFILETIME toFileTime(const timespec& ts)
{
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
    _XFILETIME t;
    t.dwLowDateTime = static_cast<uint32_t>(ms);
    t.dwHighDateTime = static_cast<uint32_t>(ms >> 32);
    return t;
}

} // namespace

void util_FileFinder::fillRecord(const char* path, const char* name)
{
    // Names longer than 259 bytes are cut so that the terminator fits.
    std::snprintf(m_name, sizeof m_name, "%s", name);
    struct stat st;
    if (stat(path, &st) != 0) {
        // The entry vanished (or is a dangling link): report its name without times.
        m_creationTime = m_lastAccessTime = m_lastWriteTime = _XFILETIME();
        m_sizeHigh = m_sizeLow = 0;
        m_directory = false;
        return;
    }
    m_creationTime = toFileTime(st.st_mtim);
    m_lastAccessTime = toFileTime(st.st_atim);
    m_lastWriteTime = toFileTime(st.st_mtim);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    m_sizeHigh = static_cast<uint32_t>(size >> 32);
    m_sizeLow = static_cast<uint32_t>(size);
    m_directory = S_ISDIR(st.st_mode);
}

bool util_FileFinder::FindFirst(const char* path)
{
    Close();
    m_directory = false;
    if (!path || !*path)
        return false;
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        int count = scandir(path, &m_listing, nullptr, nullptr);
        if (count < 0) {
            m_listing = nullptr;
            return false;
        }
        m_count = count;
        m_index = 0;
        m_base = path;
        fillRecord(path, path);
        m_directory = true;
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        // No listing is loaded here, so a following FindNext returns false at once.
        fillRecord(path, path);
        return true;
    }
    return false;
}

bool util_FileFinder::FindNext()
{
    while (m_listing && m_index < m_count) {
        const char* name = m_listing[m_index++]->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // stat needs the folder in front of the name, since a bare entry name would be looked up
        // in the working directory.
        util_string8 full(m_base);
        full += "/";
        full += name;
        fillRecord(full.c_str(), name);
        return true;
    }
    return false;
}

void util_FileFinder::Close()
{
    if (!m_listing)
        return;
    // scandir allocates each entry separately as well as the array.
    for (int i = 0; i < m_count; ++i)
        std::free(m_listing[i]);
    std::free(m_listing);
    m_listing = nullptr;
    m_count = 0;
    m_index = 0;
}

bool util_FileFinder::GetFileTime(const char* path, util_time& time, unsigned char type)
{
    if (!FindFirst(path))
        return false;
    time.SetTime(type == 1 ? m_lastAccessTime : type == 2 ? m_lastWriteTime : m_creationTime);
    return true;
}

int util_FileFinder::GetType(util_string8& path)
{
    struct stat st;
    if (path.IsEmpty() || stat(path.c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

util_string8& util_FileFinder::GetFileName(util_string8& text, util_string8& name, int byAmpersand)
{
    const char* s = text.c_str();
    int length = text.GetLength();
    char mark = byAmpersand ? '&' : '.';
    int end = length;
    for (int i = length - 1; i >= 0; --i)
        if (s[i] == mark) {
            end = i;
            break;
        }
    // A mark at the very start is no extension: the whole text counts.
    if (end == 0)
        end = length;
    int start = 0;
    // strchr also matches the terminator of its set, hence the test for 0. For "a/b.tar.gz" end is
    // 7 and start becomes 2, giving "b.tar".
    for (int i = end - 1; i >= 0; --i)
        if (std::strchr("%/=?\\", s[i]) && s[i] != 0) {
            start = i + 1;
            break;
        }
    name = text.substr(start, end - start);
    return name;
}

void util_FileFinder::GetDriverList(
    util_stringArray<util_string8>& list1, util_stringArray<util_string8>& list2)
{
    list1.RemoveAll();
    list2.RemoveAll();
}
