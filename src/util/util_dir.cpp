#include "util/util_dir.h"

#include <cstring>
#include <sys/stat.h>

int CreateDir(const char* path)
{
    if (!path)
        return -1;
    size_t length = std::strlen(path);
    if (length > 254)
        return -1;
    char copy[258];
    std::memcpy(copy, path, length + 1);
    if (length == 0 || copy[length - 1] != '/') {
        copy[length] = '/';
        copy[length + 1] = 0;
        ++length;
    }
    for (size_t i = 1; i < length; ++i) {
        if (copy[i] != '/')
            continue;
        copy[i] = 0;
        struct stat st;
        if (stat(copy, &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return -1; // a file stands where a folder should be
        } else if (mkdir(copy, 0700) != 0) {
            return -1;
        }
        copy[i] = '/';
    }
    return 0;
}

void translateFileName(const char* src, char* dst)
{
    if (src && dst)
        std::strcpy(dst, src);
}
