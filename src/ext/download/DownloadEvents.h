#pragma once

// The numbers and names of the download events. Scripts see the names (and the numbers
// as values), so neither ever changes.
namespace download {

enum class State : int {
    DownloadStart = 0, // value: the file length
    DownloadDone = 1, // value: 0
    UncompressStart = 2, // value: the number of archive entries
    UncompressDone = 3, // value: 0
    SaveRealFileSizeBackup = 4, // value: the archive length to remember
};

enum class Error : int {
    CreateFile = 0,
    CreateDir = 1,
    Network = 2,
    Url = 3,
    Uncompress = 4, // value: the unpack result
    DownFileNotFound = 5,
    RenameFileName = 6,
    CurlInit = 7,
    Request = 8,
    InitThread = 9,
};

inline const char* stateName(int code)
{
    static const char* const names[]
        = { "downloadStart", "downloadDone", "uncompressStart", "uncompressDone", "saveRealFileSizeBackup" };
    return code >= 0 && code < 5 ? names[code] : "stateUnknown";
}

inline const char* errorName(int code)
{
    static const char* const names[] = { "errorCreateFile", "errorCreateDir", "errorNetwork", "errorUrl",
        "errorUncompress", "errorDownFileNotFound", "errorRenameFileName", "errorCurlInit", "errorRequest",
        "errorInitThread" };
    return code >= 0 && code < 10 ? names[code] : "errorUnknown";
}

// The user-defaults key of the last announced archive length.
inline constexpr const char* kRealFileSizeBackupKey = "realFileSizeBackup";

} // namespace download
