#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ArchiveEntry {
    std::string name; // ending in '/' for a folder entry
    std::string bytes;
    bool stored = false; // stored without compression
};

// Writes an archive entry by entry with minizip's writer, names exactly as given (the
// zip command would clean "../" away, which is what some tests must not have).
bool writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);

// Flips bytes in the middle of the stored data of the entry at index, leaving headers
// intact, so that reading the entry fails while the archive still opens.
bool corruptEntryData(const std::string& archivePath, int index);

// Deterministic bytes that deflate poorly, so archives keep their size.
std::string noiseBytes(size_t count, unsigned seed);

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

} // namespace testsupport
