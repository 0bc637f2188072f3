#pragma once

#include "util/util_string8.h"

#include <cstdio>

// One file, on the file system or inside the application package. Paths beginning with
// "/" are file-system paths; any other path names a file below the package's "assets/"
// folder (see util_package.h), which reads only.
class util_file {
public:
    // Open flags, combined: read, update with read, append, untranslated bytes, write.
    enum : unsigned char { kRead = 1, kUpdate = 2, kAppend = 4, kBinary = 8, kWrite = 16 };

    util_file();
    virtual ~util_file();
    util_file(const util_file&) = delete;
    util_file& operator=(const util_file&) = delete;

    // The C mode string for flags: 4 gives "a", else 16 "w" (each with "+" when 1 is
    // set), else 1 gives "r" ("r+" with 2); then "b" for 8. Empty when the flags open
    // nothing.
    static util_string8 ModeString(unsigned char flags);

    // False for a null or empty path. A package path is "opened" when the package has it.
    bool Open(const char* path, unsigned char flags);
    int Close();
    // A package file copies the start of its entry on every call.
    int Read(void* buffer, int length);
    int Write(const void* data, int length);
    // origin 0: from the start, 1: from the end, 2 or more: from the current position.
    bool Seek(int offset, unsigned char origin);
    int Tell();
    // Size of the file-system file, keeping the position; 0 for package files.
    int GetLength();
    // The whole content of the package entry or of the file, whatever the position.
    util_string8 ReadAll();
    // A 4-byte length in the machine's byte order, then the bytes; no terminator.
    int WriteString(util_string8& s);
    // Reads a string WriteString wrote. A length beyond the end of the file gives the
    // bytes that are there.
    int ReadString(util_string8& s);

    bool IsInPackage() const { return m_inPackage; }
    bool IsOpen() const { return m_file != nullptr || m_inPackage; }

    static bool LoadText(const char* path, util_string8& text);
    static bool RemoveFile(const char* path);
    static bool CreateFolder(const char* path);
    // Removes the folder with everything in it; symbolic links are removed, never followed.
    static bool RemoveFolder(const char* path);
    // Points the shared package reader at the zip file at path (null: no package).
    static bool SetPackagePath(const char* path);

private:
    FILE* m_file = nullptr;
    bool m_inPackage = false;
    util_string8 m_packagePath;
};
