#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace engine {

// What createFolderChain does when a folder along the path cannot be made.
enum class FolderFailure {
    // End the walk and report failure. An entry that exists but is not a folder counts
    // as a failure too (result -1), without a mkdir.
    Stop,
    // Report it and go on with the next folder. Only folders that do not exist are
    // made: an entry in the way is passed over, and shows as the failure of the folder
    // below it.
    CarryOn,
};

// Called with each folder that could not be made and mkdir's result (-1).
using FolderFailureReport = std::function<void(const std::string& folder, int result)>;

// Makes, in order, every folder named by a prefix of path that ends just before a '/'
// and is longer than `from` characters (the first `from` characters name a base that is
// taken as given and never made). The part after the last '/' is a file name and is not
// made: end path with '/' to make the whole chain. Folders that exist are left as they
// are. New folders get mode & ~umask: the umask stays in force, because these folders
// hold files the game reads and runs. True when no folder of the chain failed.
bool createFolderChain(const std::string& path, std::size_t from, unsigned mode, FolderFailure onFailure,
    const FolderFailureReport& report = {});

// Makes path and every missing parent (mode as above); true when path is a folder
// afterwards. False for an empty path.
bool createFolders(const std::string& path, unsigned mode);

} // namespace engine
