#pragma once

#include <string>

namespace artgen {

// Writes <folder>/<name>.png and <folder>/<name>.plist: six 48 x 48 frames named
// "<name>.swf1.png" to "<name>.swf6.png" (the first is the one animation caches pin),
// packed in the common packer format 2 with metadata "textureFileName" = "<name>.png".
// Frame 4 is stored turned 90° clockwise and frame 5 is trimmed to its drawn pixels, so
// both paths of sheet readers get exercised. False (with a reason) on failure.
bool writeDemoSheet(const std::string& folder, const std::string& name, std::string& error);

} // namespace artgen
