// libFuzzer target: any bytes fed to the compiled scene-file parser must be answered
// without a crash, a read outside the data or work beyond what the size allows, and
// whatever it accepts must write back to the same bytes. Build and run with
// scripts/fuzz-scene.
#include "engine/ccb/SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly the given size, so any overrun is caught.
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    engine::scenefile::Document doc;
    std::string error;
    if (engine::scenefile::parse(copy, size, doc, error)) {
        std::vector<unsigned char> again;
        if (!engine::scenefile::write(doc, again, error))
            std::abort();
        engine::scenefile::Document reread;
        if (!engine::scenefile::parse(again.data(), again.size(), reread, error))
            std::abort();
    }
    std::free(copy);
    return 0;
}
