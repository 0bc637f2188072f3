#pragma once

#include <string>

// Small file-system steps of the download worker; safe on any thread.
namespace download {

bool pathExists(const std::string& path);
// -1 when the file does not exist.
long long fileSize(const std::string& path);
// Creates the folder and any missing parents; an existing folder counts as success.
bool makeFolders(const std::string& path);

} // namespace download
