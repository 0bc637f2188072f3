/*
 * Gives one interface to two sources: a stdio stream for file-system paths, or package entries
 * looked up by name through util_package. Open picks the source from the first character of the
 * path, and the other methods go by m_inPackage or m_file, which are never both set. Write, Seek,
 * Tell and the string pair need a stream and return 0 or false without one. Close resets both
 * sources, and Open and the destructor rely on it.
 */
#include "util/util_file.h"

#include "util/util_dir.h"
#include "util/util_package.h"

#include <cstdint>
#include <cstring>
#include <ftw.h>
#include <unistd.h>

util_file::util_file()
{
    util_package::openDefault();
}

util_file::~util_file()
{
    Close();
}

util_string8 util_file::ModeString(unsigned char flags)
{
    util_string8 mode;
    // Append outranks write and write outranks read, so 1 + 8 + 16 = 25 gives "w+b" and 4 + 16 =
    // 20 gives "a".
    if (flags & kAppend) {
        mode = "a";
        if (flags & kRead)
            mode += '+';
    } else if (flags & kWrite) {
        mode = "w";
        if (flags & kRead)
            mode += '+';
    } else if (flags & kRead) {
        mode = "r";
        if (flags & kUpdate)
            mode += '+';
    } else {
        return mode;
    }
    if (flags & kBinary)
        mode += 'b';
    return mode;
}

bool util_file::Open(const char* path, unsigned char flags)
{
    if (!path || !*path)
        return false;
    Close(); // a second Open must not leak the first stream
    if (path[0] == '/') {
        util_string8 mode = ModeString(flags);
        if (mode.IsEmpty())
            return false;
        m_file = std::fopen(path, mode.c_str());
        return m_file != nullptr;
    }
    // No stream is opened: the path is kept, and each read fetches the entry again by name.
    m_inPackage = util_package::hasEntry(path);
    m_packagePath = path;
    return m_inPackage;
}

int util_file::Close()
{
    m_inPackage = false;
    if (!m_file)
        return 0;
    int rc = std::fclose(m_file);
    // Cleared so that a second Close, such as the destructor's, returns 0 and does not close the
    // stream twice.
    m_file = nullptr;
    return rc;
}

int util_file::Read(void* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    if (m_inPackage) {
        // The whole entry is loaded and then cut to length, however few bytes are wanted.
        util_string8 content;
        if (!util_package::readEntry(m_packagePath.c_str(), content))
            return 0;
        int n = content.GetLength() < length ? content.GetLength() : length;
        std::memcpy(buffer, content.c_str(), static_cast<size_t>(n));
        return n;
    }
    if (!m_file)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), m_file));
}

int util_file::Write(const void* data, int length)
{
    if (!m_file || !data || length <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(length), m_file));
}

bool util_file::Seek(int offset, unsigned char origin)
{
    if (!m_file)
        return false;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_END : SEEK_CUR;
    return std::fseek(m_file, offset, whence) == 0;
}

int util_file::Tell()
{
    if (!m_file)
        return 0;
    return static_cast<int>(std::ftell(m_file));
}

int util_file::GetLength()
{
    if (!m_file)
        return 0;
    // The size is found by seeking to the end, so the old position must be saved first and
    // restored afterwards.
    long position = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    long length = std::ftell(m_file);
    std::fseek(m_file, position, SEEK_SET);
    return length < 0 ? 0 : static_cast<int>(length);
}

util_string8 util_file::ReadAll()
{
    util_string8 content;
    if (m_inPackage) {
        util_package::readEntry(m_packagePath.c_str(), content);
        return content;
    }
    if (!m_file)
        return content;
    long position = std::ftell(m_file);
    int length = GetLength();
    if (length > 0 && std::fseek(m_file, 0, SEEK_SET) == 0 && content.SetLength(length)) {
        // fread may deliver less than asked for, so the text is trimmed to what arrived.
        size_t n = std::fread(content.GetBuffer(), 1, static_cast<size_t>(length), m_file);
        content.SetLength(static_cast<int>(n));
    }
    std::fseek(m_file, position, SEEK_SET);
    return content;
}

int util_file::WriteString(util_string8& s)
{
    if (!m_file)
        return 0;
    // "abc" takes 7 bytes: 4 for the length 3, then the letters. The return value counts both
    // parts.
    uint32_t length = static_cast<uint32_t>(s.GetLength());
    int written = Write(&length, sizeof length);
    // Without a complete length the bytes are not written, since ReadString could not tell where
    // they end.
    if (written != static_cast<int>(sizeof length))
        return written;
    return written + Write(s.c_str(), s.GetLength());
}

int util_file::ReadString(util_string8& s)
{
    s.Empty();
    if (!m_file)
        return 0;
    uint32_t length = 0;
    size_t got = std::fread(&length, 1, sizeof length, m_file);
    if (got != sizeof length)
        return static_cast<int>(got);
    // A damaged length must not size a huge buffer: no more than the file holds.
    long here = std::ftell(m_file);
    int total = GetLength();
    // If the stored length says 1000 and 20 bytes remain, n becomes 20. When ftell fails, left is
    // 0 and no text is read.
    long left = here >= 0 && total > here ? total - here : 0;
    uint32_t n = static_cast<long>(length) > left ? static_cast<uint32_t>(left) : length;
    if (n == 0 || !s.SetLength(static_cast<int>(n)))
        return static_cast<int>(got);
    size_t read = std::fread(s.GetBuffer(), 1, n, m_file);
    s.SetLength(static_cast<int>(read));
    return static_cast<int>(got + read);
}

bool util_file::LoadText(const char* path, util_string8& text)
{
    // A local object, so its destructor closes the stream on every return.
    util_file file;
    if (!file.Open(path, kRead | kBinary))
        return false;
    int length = file.GetLength();
    if (length <= 0 || !text.SetLength(length))
        return false;
    int n = file.Read(text.GetBuffer(), length);
    text.SetLength(n);
    return n > 0;
}

bool util_file::RemoveFile(const char* path)
{
    return path && std::remove(path) == 0;
}

bool util_file::CreateFolder(const char* path)
{
    return CreateDir(path) == 0;
}

namespace {

// A nonzero result makes nftw stop, so RemoveFolder reports false at the first entry that cannot
// be removed, with those before it already gone.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path) == 0 ? 0 : -1;
}

} // namespace

bool util_file::RemoveFolder(const char* path)
{
    if (!path || !*path)
        return false;
    // Depth first, children before their folder; FTW_PHYS removes links instead of
    // walking into what they point at.
    return nftw(path, removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool util_file::SetPackagePath(const char* path)
{
    return util_package::setPath(path);
}
