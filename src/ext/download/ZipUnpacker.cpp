#include "ext/download/ZipUnpacker.h"

#include "engine/base/Log.h"
#include "engine/platform/Folders.h"
#include "ext/download/FileSystem.h"
#include "ext/download/ZipEntryName.h"

#include <minizip/unzip.h>

#include <sys/statvfs.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

namespace download {

namespace {

constexpr int kMaxEntryNameBytes = 512;
constexpr unsigned kCopyBufferBytes = 8192;

// Closes the archive and its open entry on every way out.
class OpenArchive {
public:
    explicit OpenArchive(const char* path)
        : m_file(unzOpen64(path))
    {
    }
    ~OpenArchive()
    {
        closeEntry();
        if (m_file)
            unzClose(m_file);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    unzFile get() const { return m_file; }
    bool openEntry()
    {
        m_entryOpen = unzOpenCurrentFile(m_file) == UNZ_OK;
        return m_entryOpen;
    }
    // Returns minizip's result: UNZ_CRCERROR when a fully read entry's checksum failed.
    int closeEntry()
    {
        if (!m_entryOpen)
            return UNZ_OK;
        m_entryOpen = false;
        return unzCloseCurrentFile(m_file);
    }

private:
    unzFile m_file;
    bool m_entryOpen = false;
};

// An archive without entries is only its end record, at offset 0, where minizip's
// backward search for that record never looks; it is recognised here instead.
bool isEmptyArchive(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char record[22];
    bool whole = std::fread(record, 1, sizeof record, file) == sizeof record;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    auto word = [&](int at) { return record[at] | (record[at + 1] << 8); };
    return whole && record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6 && word(8) == 0
        && word(10) == 0 && size == 22 + word(20);
}

// Sums the sizes the entries declare, from the central directory, without inflating
// anything; false when the directory cannot be walked. Leaves the archive at its first
// entry.
bool declaredTotal(unzFile file, std::uint64_t count, std::uint64_t& total)
{
    total = 0;
    if (count == 0)
        return true;
    if (unzGoToFirstFile(file) != UNZ_OK)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        const std::uint64_t size = info.uncompressed_size;
        total = size > std::numeric_limits<std::uint64_t>::max() - total
            ? std::numeric_limits<std::uint64_t>::max()
            : total + size;
        if (i + 1 < count && unzGoToNextFile(file) != UNZ_OK)
            return false;
    }
    return unzGoToFirstFile(file) == UNZ_OK;
}

std::uint64_t freeBytes(const std::string& folder)
{
    struct statvfs info;
    if (::statvfs(folder.c_str(), &info) != 0)
        return std::numeric_limits<std::uint64_t>::max(); // unknown: the build limit decides
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

UnzipResult createFolderEntry(const std::string& folder, const std::string& name)
{
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        std::string path = folder + name.substr(0, slash);
        if (!engine::createFolders(path, kFolderMode)) {
            engine::log("can not create directory %s", path.c_str());
            return UnzipResult::CreateFolderEntryFailed;
        }
    }
    return UnzipResult::Ok;
}

UnzipResult createParentFolders(const std::string& folder, const std::string& name)
{
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        std::string path = folder + name.substr(0, slash);
        if (pathExists(path))
            continue;
        engine::log("create directory %s", path.c_str());
        if (!engine::createFolders(path, kFolderMode)) {
            engine::log("can not create directory %s", path.c_str());
            return UnzipResult::CreateParentFolderFailed;
        }
    }
    return UnzipResult::Ok;
}

UnzipResult writeFileEntry(
    OpenArchive& archive, const std::string& name, const std::string& fullPath, char* buffer)
{
    if (!archive.openEntry()) {
        engine::log("can not open file %s", name.c_str());
        return UnzipResult::OpenEntryFailed;
    }
    std::string tempPath = fullPath + ".temp";
    FILE* out = std::fopen(tempPath.c_str(), "wb");
    if (!out) {
        engine::log("can not open destination file %s", tempPath.c_str());
        return UnzipResult::OpenDestinationFailed;
    }
    bool written = true;
    int read = 0;
    do {
        read = unzReadCurrentFile(archive.get(), buffer, kCopyBufferBytes);
        if (read > 0 && std::fwrite(buffer, 1, static_cast<size_t>(read), out) != static_cast<size_t>(read))
            written = false;
    } while (read > 0 && written);
    if (std::fclose(out) != 0)
        written = false;

    // A short write (a full disk) or a failed checksum must not replace a good file with
    // a broken one, so both end the entry before its rename.
    if (!written) {
        engine::log("can not write destination file %s", tempPath.c_str());
        std::remove(tempPath.c_str());
        return UnzipResult::OpenDestinationFailed;
    }
    if (read == 0)
        read = archive.closeEntry();
    if (read < 0) {
        engine::log("can not read zip file %s, error code is %d", name.c_str(), read);
        std::remove(tempPath.c_str());
        return UnzipResult::ReadEntryFailed;
    }
    if (std::rename(tempPath.c_str(), fullPath.c_str()) != 0) {
        engine::log("can not rename file %s", tempPath.c_str());
        std::remove(tempPath.c_str());
        return UnzipResult::RenameFailed;
    }
    return UnzipResult::Ok;
}

} // namespace

std::uint64_t maxUnpackBytes()
{
    return COURTSIDE_MAX_UNPACK_BYTES;
}

UnzipResult unzipArchive(
    const char* zipPath, const char* destFolder, bool clearFirst, UnzipListener* listener)
{
    // Entry names are appended to the folder, so it must end with a separator or the
    // first entry would land beside the folder instead of inside it.
    std::string folder = destFolder ? destFolder : "";
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (clearFirst && pathExists(folder)) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    engine::createFolders(folder, kFolderMode);

    OpenArchive archive(zipPath);
    if (!archive.get() && isEmptyArchive(zipPath)) {
        if (listener) {
            listener->unzipStarted(0);
            listener->unzipFinished();
        }
        return UnzipResult::Ok;
    }
    if (!archive.get()) {
        engine::log("can not open downloaded zip file %s", zipPath);
        return UnzipResult::OpenArchiveFailed;
    }
    unz_global_info64 globalInfo;
    if (unzGetGlobalInfo64(archive.get(), &globalInfo) != UNZ_OK) {
        engine::log("can not read file global info of %s", zipPath);
        return UnzipResult::ReadGlobalInfoFailed;
    }
    // A small archive can declare gigabytes (a zip bomb): the declared sizes are checked
    // before anything is written. An entry that inflates past its declared size fails
    // its checksum on the way (minizip stops at the declared size), so the sum bounds
    // what lands on disk.
    std::uint64_t total = 0;
    if (globalInfo.number_entry > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
        || !declaredTotal(archive.get(), globalInfo.number_entry, total)) {
        engine::log("can not read file info");
        return UnzipResult::ReadEntryInfoFailed;
    }
    const std::uint64_t limit = maxUnpackBytes();
    const std::uint64_t available = freeBytes(folder);
    if (total > limit || total > available) {
        engine::log("refused zip file %s: its entries declare %llu bytes, more than the %llu allowed "
                    "or the %llu free in %s",
            zipPath, static_cast<unsigned long long>(total), static_cast<unsigned long long>(limit),
            static_cast<unsigned long long>(available), folder.c_str());
        return UnzipResult::ArchiveTooLarge;
    }
    const int count = static_cast<int>(globalInfo.number_entry);
    if (listener)
        listener->unzipStarted(count);

    // One buffer for every entry: memory does not grow with the entry size.
    std::string buffer(kCopyBufferBytes, '\0');
    for (int i = 0; i < count; ++i) {
        unz_file_info64 info;
        // minizip leaves a name that fills the buffer unterminated; the extra byte ends it.
        char nameBuffer[kMaxEntryNameBytes + 1] = {};
        if (unzGetCurrentFileInfo64(
                archive.get(), &info, nameBuffer, kMaxEntryNameBytes, nullptr, 0, nullptr, 0)
            != UNZ_OK) {
            engine::log("can not read file info");
            return UnzipResult::ReadEntryInfoFailed;
        }
        std::string name = nameBuffer;
        if (!isEntryNameInsideFolder(name)) {
            engine::log("refused zip entry outside the unpack folder %s", name.c_str());
            return UnzipResult::UnsafeEntryName;
        }
        std::string fullPath = folder + name;
        UnzipResult result = UnzipResult::Ok;
        if (!name.empty() && name.back() == '/') {
            result = createFolderEntry(folder, name);
        } else {
            result = createParentFolders(folder, name);
            if (result == UnzipResult::Ok)
                result = writeFileEntry(archive, name, fullPath, buffer.data());
        }
        if (result != UnzipResult::Ok)
            return result;
        archive.closeEntry();
        if (listener)
            listener->entryUnzipped(i + 1, count);
        if (i + 1 < count && unzGoToNextFile(archive.get()) != UNZ_OK) {
            engine::log("can not read next file");
            return UnzipResult::NextEntryFailed;
        }
    }
    if (listener)
        listener->unzipFinished();
    return UnzipResult::Ok;
}

} // namespace download
