#pragma once

#include <string>

// Small file-system steps of the download worker; safe on any thread.
namespace download {

// Mode of the folders downloads and archives create (the umask applies).
constexpr unsigned kFolderMode = 0777;

bool pathExists(const std::string& path);
// -1 when the file does not exist.
long long fileSize(const std::string& path);

} // namespace download
