// Reading a tag list from a file goes through the engine's file utilities, so the
// in-memory reader (and the fuzz target built from it) needs no engine.
#include "vuRori/vurori_tag_factory.h"

#include "engine/platform/FileUtils.h"

vurori_tag* vurori_tag_factory::createTagList(const char* path)
{
    if (!path)
        return nullptr;
    std::size_t size = 0;
    engine::FileData data = engine::FileUtils::getInstance()->getFileData(path, "rb", &size);
    if (!data || size == 0)
        return nullptr;
    return createTagListFromData(data.get(), size);
}
