#pragma once

#include "vuRori/bitStream.h"

#include <cstdio>

// Type words of the tag-list format; 0 is the end marker.
enum vurori_tag_type {
    VURORI_TAG_END = 0,
    VURORI_TAG_IMAGE = 1,
    VURORI_TAG_LABLE = 2,
    VURORI_TAG_PLACE = 3,
    VURORI_TAG_REMOVE = 4,
    VURORI_TAG_SHOW = 5,
    VURORI_TAG_HANDLE = 6,
    VURORI_TAG_ANCHOR = 7,
};

// Writes n bytes and returns the count written.
int myfileWrite(FILE* file, const void* data, int n);

// Base of every tag. Tags are linked through next in file order; the owning animation
// record deletes the list tag by tag, taking next before each delete.
class vurori_tag {
public:
    vurori_tag() = default;
    explicit vurori_tag(int tagType)
        : type(tagType)
    {
    }
    vurori_tag(const vurori_tag&) = delete;
    vurori_tag& operator=(const vurori_tag&) = delete;
    virtual ~vurori_tag() = default;
    virtual void writeData(FILE* file);

    // Reads the type and length words; true only for the types 1..7.
    bool create(bitStream* stream);
    vurori_tag* getNext() const { return next; }

    int type = 0;
    int length = 0; // as stored by the writer; the reader keeps it and never uses it
    vurori_tag* next = nullptr;

protected:
    void writeHeader(FILE* file);
};

// Frees a whole list.
void vurori_deleteTagList(vurori_tag* first);
