/*
 * Builds a zip in one pass: create the archive, then open, write and close each entry in turn,
 * then close the archive. The first failure stops the loop and supplies the message.
 */
#include "UpdateArchive.h"

#include <minizip/zip.h>

namespace galleryart {

bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
    std::string* error)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        *error = "cannot create " + path;
        return false;
    }
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        // A fixed date keeps regenerated archives byte for byte the same.
        zip_fileinfo info {};
        info.tmz_date.tm_year = 2026;
        // Months count from zero in this structure, while days count from one.
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        if (zipOpenNewFileInZip(
                zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_COMPRESSION)
                != ZIP_OK
            || zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK
            || zipCloseFileInZip(zip) != ZIP_OK) {
            *error = "cannot add " + name + " to " + path;
            ok = false;
            break;
        }
    }
    // The close comes first in the condition so that it also runs after a failed entry; testing ok
    // second keeps the earlier message.
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        *error = "cannot finish " + path;
        ok = false;
    }
    return ok;
}

} // namespace galleryart
