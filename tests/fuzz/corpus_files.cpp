/*
 * Loads the stored fuzz inputs from the source tree, as path and content pairs, for replay.
 */
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fuzz {

std::vector<std::pair<std::string, std::string>> corpusFiles(const std::string& name)
{
    std::vector<std::pair<std::string, std::string>> files;
    const std::filesystem::path folder
        = std::filesystem::path(COURTSIDE_SOURCE_DIR) / "tests/data/fuzz" / name;
    std::error_code error;
    // With the error code given, a missing folder yields no files instead of throwing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files.emplace_back(entry.path().string(), bytes.str());
    }
    // Directory order is unspecified; sorting by path makes replays repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace fuzz
