// libFuzzer target: any bytes fed to the tag-list reader must be read without a crash
// or a read outside the data. Build and run with scripts/fuzz-vurori.
#include "vuRori/vurori_tag_factory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly the given size, so any overrun is caught.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    vurori_tag* list = vurori_tag_factory::createTagListFromData(copy, size);
    int count = 0;
    for (vurori_tag* t = list; t; t = t->getNext())
        ++count;
    vurori_deleteTagList(list);
    std::free(copy);
    return count < 0;
}
