#pragma once

#include "util/util_string8.h"

// The application package: a zip archive whose files below "assets/" the library reads as
// its packaged files. One reader is shared by the whole process and guarded by a lock, so
// any thread may use it. On the desktop the path comes from util_package::setPath or the
// environment variable COURTSIDE_PACKAGE; without one there is no package and every look-up
// misses.
namespace util_package {

// Replaces the shared reader with one on the zip at path (null closes it). False when
// the archive cannot be opened; there is then no package.
bool setPath(const char* path);
// Opens the reader from COURTSIDE_PACKAGE unless a path was set or tried already.
void openDefault();
bool isOpen();

// Names are relative to "assets/". Names with a ".." part are refused, so that a name
// cannot reach outside the assets folder.
bool hasEntry(const char* name);
bool readEntry(const char* name, util_string8& content);

} // namespace util_package
