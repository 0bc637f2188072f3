#pragma once

// Directory helpers used to reset the writable resource folder. Both print their
// diagnostics to standard output and report only a null or unopenable argument; single
// failed deletions or creations are printed and skipped.
class FileUtilEx {
public:
    // Removes the folder path with everything below it. Files and symbolic links are
    // printed as they go, indented by `indent` blanks (4 more per level) and unlinked;
    // links are never followed. Returns -1 when path is null or is no folder, else 0.
    // The working folder of the process is left untouched.
    static int deleteDirectory(const char* path, int indent);

    // Creates, below base, every folder that sub names up to each '/'; a final segment
    // without a trailing '/' is not created. Existing folders are left as they are.
    // Returns -1 when either argument is null, else 0.
    static int createDirectory(const char* base, const char* sub);
};
