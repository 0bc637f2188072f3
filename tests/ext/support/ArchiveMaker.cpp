/*
 * Builds, damages and reads back the files that archive tests work on. Archives are written with
 * minizip from a list of entries, and an entry can then be spoiled in place by finding its data
 * through minizip's reader and overwriting part of it with plain file output. The byte helpers
 * make repeatable content and move whole files in and out of strings.
 */
#include "ext/support/ArchiveMaker.h"

#include "support/NginxFixture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace testsupport {

// After the first failure ok stays false and the remaining minizip calls are skipped, but the
// archive is still closed.
bool writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries)
{
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info {};
        // Method 0 copies the bytes as they are; the level has no meaning for it.
        int method = entry.stored ? 0 : Z_DEFLATED;
        int level = entry.stored ? 0 : Z_DEFAULT_COMPRESSION;
        ok = ok
            && zipOpenNewFileInZip64(
                   archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1)
                == ZIP_OK;
        ok = ok
            && zipWriteInFileInZip(archive, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()))
                == ZIP_OK;
        ok = ok && zipCloseFileInZip(archive) == ZIP_OK;
    }
    // zipClose stands first so that it runs even when ok is already false; the other order would
    // leave the archive open.
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

// The index counts from 0 in the order of the archive's directory. An index past the end gives
// false and leaves the file untouched.
bool corruptEntryData(const std::string& archivePath, int index)
{
    unzFile archive = unzOpen64(archivePath.c_str());
    if (!archive)
        return false;
    bool found = unzGoToFirstFile(archive) == UNZ_OK;
    for (int i = 0; found && i < index; ++i)
        found = unzGoToNextFile(archive) == UNZ_OK;
    unz_file_info64 info;
    found = found && unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    // The entry has to be open before minizip can tell where its compressed data starts, past the
    // local header.
    found = found && unzOpenCurrentFile(archive) == UNZ_OK;
    ZPOS64_T start = found ? unzGetCurrentFileZStreamPos64(archive) : 0;
    if (found)
        unzCloseCurrentFile(archive);
    unzClose(archive);
    // info is filled only when the entry was found, so found is tested first. Entries under 16
    // compressed bytes are refused.
    if (!found || info.compressed_size < 16)
        return false;
    // Opening for both input and output keeps the existing contents; output alone would empty the
    // archive.
    std::fstream file(archivePath, std::ios::in | std::ios::out | std::ios::binary);
    // The middle half is replaced: for 100 compressed bytes, 50 bytes from offset 25 on.
    file.seekp(static_cast<std::streamoff>(start + info.compressed_size / 4));
    std::string junk(static_cast<size_t>(info.compressed_size / 2), '\xA5');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    return static_cast<bool>(file);
}

std::string noiseBytes(size_t count, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes on every
    // platform.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Missing parent folders are made first, and an existing file is replaced whole.
void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testsupport
