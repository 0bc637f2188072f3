#pragma once

#include <string_view>

namespace download {

// True when an archive entry name, appended to the unpack folder, stays inside it: not
// absolute, no drive letter, and no ".." segment, with '\' counted as a separator too
// because archives made on Windows use it. Other odd names ("a\b", "./x") stay allowed;
// on this file system they are ordinary names inside the folder.
bool isEntryNameInsideFolder(std::string_view name);

} // namespace download
