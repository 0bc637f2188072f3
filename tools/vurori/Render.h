#pragma once

#include <string>

namespace vurori_tool {

// Plays one section headless on a surface of the stage's size and writes one PNG per
// frame into outDir (frame_000.png, ...). Returns a process exit code; messages go to
// standard error.
int renderSection(const std::string& animationFile, const std::string& sheetFile, const std::string& section,
    const std::string& outDir);

} // namespace vurori_tool
