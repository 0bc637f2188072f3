#pragma once

// Results of unpacking an archive. Scripts see the number as the value of the
// "errorUncompress" event, so the values never change.
enum class UnzipResult : int {
    Ok = 0,
    OpenArchiveFailed = 1,
    ReadGlobalInfoFailed = 2,
    ReadEntryInfoFailed = 3,
    CreateFolderEntryFailed = 4,
    OpenEntryFailed = 5,
    OpenDestinationFailed = 6,
    ReadEntryFailed = 7,
    RenameFailed = 8,
    NextEntryFailed = 9,
    CreateParentFolderFailed = 10,
    // The entry's name would land outside the unpack folder.
    UnsafeEntryName = 11,
    // The entries declare more bytes than the build allows or the unpack folder's disk
    // has free; nothing is written.
    ArchiveTooLarge = 12,
};
