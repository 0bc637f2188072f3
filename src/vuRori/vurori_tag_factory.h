#pragma once

#include "vuRori/vurori_tag.h"

#include <cstddef>

class vurori_tag_factory {
public:
    // The next tag, or null at the end marker, at an unknown type, or when the payload
    // would run past the end of the data (the partly read tag is discarded).
    static vurori_tag* createTag(bitStream* stream);

    // The first tag of the list read from a file given by its full path, or null when
    // the file is missing, empty, or its first tag cannot be read. The list is owned by
    // the caller (vurori_deleteTagList).
    static vurori_tag* createTagList(const char* path);

    // The same over bytes already in memory; the tags copy what they keep.
    static vurori_tag* createTagListFromData(const unsigned char* data, size_t size);
};
