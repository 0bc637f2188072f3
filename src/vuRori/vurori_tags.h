#pragma once

#include "vuRori/animRecords.h"
#include "vuRori/vurori_tag.h"

#include <string>

// The end marker: eight zero bytes when written.
class vurori_end : public vurori_tag {
public:
    vurori_end()
        : vurori_tag(VURORI_TAG_END)
    {
    }
    bool create(bitStream* stream) { return vurori_tag::create(stream); }
    void writeData(FILE* file) override;
};

// Closes a frame.
class vurori_show : public vurori_tag {
public:
    vurori_show()
        : vurori_tag(VURORI_TAG_SHOW)
    {
    }
    bool create(bitStream* stream) { return vurori_tag::create(stream); }
    void writeData(FILE* file) override;
};

class vurori_remove : public vurori_tag {
public:
    vurori_remove()
        : vurori_tag(VURORI_TAG_REMOVE)
    {
    }
    bool create(bitStream* stream);
    void writeData(FILE* file) override;

    int depth = 0;
};

// Starts a section (a named clip).
class vurori_lable : public vurori_tag {
public:
    vurori_lable()
        : vurori_tag(VURORI_TAG_LABLE)
    {
    }
    bool create(bitStream* stream);
    void writeData(FILE* file) override;

    std::string name;
};

// A named point in time inside a section.
class vurori_anchor : public vurori_tag {
public:
    vurori_anchor()
        : vurori_tag(VURORI_TAG_ANCHOR)
    {
    }
    bool create(bitStream* stream);
    void writeData(FILE* file) override;

    std::string name;
};

// Names a frame of the sprite sheet under an image id.
class vurori_image : public vurori_tag {
public:
    vurori_image()
        : vurori_tag(VURORI_TAG_IMAGE)
    {
    }
    bool create(bitStream* stream);
    void writeData(FILE* file) override;

    int id = 0;
    std::string name;
};

// Stage size and frame rate. The words stay raw: the frame rate is the bits of a float
// and the fourth word is carried through uninterpreted.
class vurori_handle : public vurori_tag {
public:
    vurori_handle()
        : vurori_tag(VURORI_TAG_HANDLE)
    {
    }
    bool create(bitStream* stream);
    void writeData(FILE* file) override;

    float getFrameRate() const;
    void setFrameRate(float rate);

    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int frameRateBits = 0;
    unsigned int reserved = 0;
};

// Places an image at a depth with an optional matrix and colour transform. The colour
// flag comes before the matrix flag, but the matrix block comes before the colour block.
class vurori_place : public vurori_tag {
public:
    vurori_place()
        : vurori_tag(VURORI_TAG_PLACE)
    {
    }
    bool create(bitStream* stream);
    void writeData(FILE* file) override;

    int characterId = 0;
    int depth = 0;
    int zOrder = 0;
    int hasColorTransform = 0;
    int hasMatrix = 0;
    animMATRIX matrix;
    animCOLORFORM colorForm;
};
