#pragma once

#include <string>
#include <utility>
#include <vector>

namespace galleryart {

// Writes a deflated zip archive of (entry name, bytes) pairs; entries keep their order.
// False with a message when the archive cannot be written.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
    std::string* error);

} // namespace galleryart
