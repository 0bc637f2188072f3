#pragma once

#include "ext/download/UnzipResult.h"

#include <cstdint>

namespace download {

// Told about the unpacking as it goes; called on the unpacking thread.
class UnzipListener {
public:
    virtual ~UnzipListener() = default;
    virtual void unzipStarted(int entryCount) = 0;
    virtual void entryUnzipped(int entriesDone, int entryCount) = 0;
    virtual void unzipFinished() = 0;
};

// Unpacks the archive at zipPath into destFolder, entry by entry, creating folders on the
// way. Each file is written to "<name>.temp" beside its final name and renamed into place
// only when complete and its checksum matched, so a file below destFolder is either the
// old version or the whole new one. Entries unpacked before a failure stay in place; an
// entry whose name would land outside destFolder stops the unpacking before anything of
// it is written. An archive whose entries declare more in total than maxUnpackBytes() or
// than the folder's disk has free is refused (ArchiveTooLarge) before anything is
// written. With clearFirst the folder is emptied first. The listener may be null.
// The build setting COURTSIDE_MAX_UNPACK_BYTES (2 GiB unless the build says otherwise).
std::uint64_t maxUnpackBytes();

UnzipResult unzipArchive(
    const char* zipPath, const char* destFolder, bool clearFirst, UnzipListener* listener);

} // namespace download
