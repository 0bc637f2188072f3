/*
 * Turns a block of bytes into a linked list of tags. createTag looks at the next type word and
 * hands the stream to the matching tag class, and createTagListFromData repeats that until it gets
 * null, keeping the tags read so far.
 */
#include "vuRori/vurori_tag_factory.h"

#include "vuRori/vurori_tags.h"

#include <climits>
#include <memory>

namespace {

// As a template it calls the concrete class's own create, which the base does not declare virtual;
// the unique_ptr frees the tag if that fails.
template <class Tag> vurori_tag* readTag(bitStream* stream)
{
    auto tag = std::make_unique<Tag>();
    if (!tag->create(stream))
        return nullptr;
    return tag.release();
}

} // namespace

vurori_tag* vurori_tag_factory::createTag(bitStream* stream)
{
    if (stream->pos < 0 || stream->pos + 8 > stream->size)
        return nullptr;
    // Peeks through a copy because the chosen tag's create reads the type word again.
    bitStream peek = *stream;
    switch (static_cast<int>(breadDWord(&peek))) {
    case VURORI_TAG_IMAGE:
        return readTag<vurori_image>(stream);
    case VURORI_TAG_LABLE:
        return readTag<vurori_lable>(stream);
    case VURORI_TAG_PLACE:
        return readTag<vurori_place>(stream);
    case VURORI_TAG_REMOVE:
        return readTag<vurori_remove>(stream);
    case VURORI_TAG_SHOW:
        return readTag<vurori_show>(stream);
    case VURORI_TAG_HANDLE:
        return readTag<vurori_handle>(stream);
    case VURORI_TAG_ANCHOR:
        return readTag<vurori_anchor>(stream);
    default:
        // The end marker and unknown types end the list: a stored length is no promise
        // that an unknown payload can be skipped.
        return nullptr;
    }
}

vurori_tag* vurori_tag_factory::createTagListFromData(const unsigned char* data, size_t size)
{
    // Stream positions are ints, so larger blocks are refused before the cast.
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    bitStream stream;
    bitStreamInit(&stream, data, static_cast<int>(size));
    vurori_tag* first = createTag(&stream);
    vurori_tag* last = first;
    while (last) {
        vurori_tag* tag = createTag(&stream);
        last->next = tag;
        last = tag;
    }
    return first;
}
